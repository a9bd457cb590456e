// The dialogs and toasts over the workspace: AI Enhance, the AI image edit, copying from another
// device, the design style, adding a device, deleting the design, writing texts, the store preview,
// "Recently deleted", the store output's notice and the deleted-design toast.
import { useCallback } from "react";
import type { BackendClient } from "../../backend/client";
import { Button, Toast, ToastStack } from "../../kit";
import type { UiProject } from "../../store/uiStore";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { appStoreLocaleName } from "../../shared/stores/appStoreLocales";
import type { AiEditing } from "./aiEditing";
import { generateCopy } from "./aiCopy";
import { AiEnhanceDialog } from "./AiEnhanceDialog";
import { addSuggestionsToShelf, applySuggestions } from "./aiText";
import { CopyFromDeviceDialog, StyleDialog } from "./CopyDialogs";
import type { DesignDeletion } from "./designDeletion";
import { EditWithAiDialog } from "./EditWithAiDialog";
import { ExportChoiceDialog } from "./ExportChoiceDialog";
import type { EnhanceJobs } from "./enhanceJobs";
import { baseScale, slotLayout } from "./layout";
import { addableTargets } from "./lifecycle";
import type { EditorAsset } from "./panels/assetRules";
import type { ReuseCandidate } from "./reuseCandidate";
import type { DesignerSession } from "./session";
import { StorePreview } from "./StorePreview";
import type { WorkspaceVariant } from "./targetChoice";
import type { StoreOutput } from "./useStoreOutput";
import { AddDeviceDialog, DeleteDesignDialog, DeletedToast, RecentlyDeletedDialog } from "./WorkspaceLifecycle";
import { WriteTextsDialog } from "./WriteTextsDialog";

export type WorkspaceDialog = "add-device" | "delete" | "deleted" | "store-preview" | "write-texts" | "copy-from" | "style" | "export-choice" | null;

export interface WorkspaceDialogsProps {
  backend: BackendClient;
  session: DesignerSession;
  project: UiProject;
  projectId: string;
  variant: WorkspaceVariant;
  storeFilter: "apple" | "play" | undefined;
  header: boolean;
  document: DesignDocument | null;
  target: DesignTarget;
  offered: string[];
  currentArtboard: Artboard | undefined;
  locale: string;
  assetUrls: Record<string, string>;
  editorAssets: EditorAsset[] | undefined;
  commit: (after: DesignDocument) => void;
  dialog: WorkspaceDialog;
  setDialog: (dialog: WorkspaceDialog) => void;
  enhancing: string[] | null;
  setEnhancing: (artboardIds: string[] | null) => void;
  enhance: EnhanceJobs;
  ai: AiEditing;
  reuse: ReuseCandidate;
  deletion: DesignDeletion;
  addDevice: (id: string) => Promise<void>;
  banner: StoreOutput;
  checkedArtboards: string[];
  exportFiles: (ids?: string[]) => Promise<void>;
}

export function WorkspaceDialogs(props: WorkspaceDialogsProps) {
  const { backend, session, project, projectId, variant, header, document, target, currentArtboard, locale, assetUrls, editorAssets, commit, dialog, setDialog, enhancing, setEnhancing, enhance, reuse, deletion, banner } = props;
  const { aiEdit, aiSource } = props.ai;
  const showPreviewError = useCallback(
    (error: unknown) => {
      setDialog(null);
      session.showError(error);
    },
    [session, setDialog],
  );
  return (
    <>
      {enhancing && document && (
        <AiEnhanceDialog
          artboards={document.artboards.filter((a) => enhancing.includes(a.id))}
          run={enhance.run}
          thumbnail={enhance.thumbnail}
          onLateFailure={enhance.lateFailure}
          onClose={() => setEnhancing(null)}
        />
      )}
      {aiEdit && aiSource && (
        <EditWithAiDialog
          backend={backend}
          projectId={projectId}
          target={aiEdit}
          source={aiSource}
          {...(session.screenshots?.[0]?.url ? { screenshotUrl: session.screenshots[0].url } : {})}
          screenshots={session.screenshots?.length ?? 0}
          assets={editorAssets ?? []}
          saveLabel={aiEdit === "banner" ? "Use on banner" : aiEdit.split(":").length > 2 ? "Save and use" : "Save to assets"}
          onSaved={props.ai.useEdited}
          onClose={() => props.ai.setAiEdit(null)}
        />
      )}
      {dialog === "copy-from" && document && reuse.chosenSource && (
        <CopyFromDeviceDialog
          backend={backend}
          projectId={projectId}
          title={header ? "Copy from another design" : "Copy from another device"}
          sources={reuse.copySources}
          sourceId={reuse.chosenSource.targetId}
          onSource={reuse.setPickedSource}
          document={document}
          target={target}
          onApply={(next) => {
            commit(next);
            setDialog(null);
          }}
          onReplace={deletion.replaceFromSource}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "style" && document && (
        <StyleDialog
          document={document}
          target={target}
          assetUrls={assetUrls}
          onApply={(next) => {
            commit(next);
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "add-device" && <AddDeviceDialog groups={addableTargets(props.offered, props.storeFilter)} onAdd={(id) => void props.addDevice(id)} onClose={() => setDialog(null)} />}
      {dialog === "delete" && (
        <DeleteDesignDialog
          backend={backend}
          projectId={projectId}
          variant={variant}
          target={target}
          artboards={document?.artboards.length ?? 0}
          onDelete={() => void deletion.deleteDesign()}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "write-texts" && document && (
        <WriteTextsDialog
          generate={(request) =>
            generateCopy(backend, { projectId, projectName: project.name, brief: project.brief, locale, document: session.document() ?? document, urls: assetUrls }, request)
          }
          apply={(suggestions, replace) =>
            session.commitFromLatest((latest) =>
              replace
                ? applySuggestions(latest, suggestions.headlines, suggestions.subtitles, locale)
                : addSuggestionsToShelf(latest, suggestions.headlines, suggestions.subtitles, slotLayout(latest.artboards, baseScale(latest.artboards)), baseScale(latest.artboards)),
            )
          }
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "store-preview" && document && currentArtboard && (
        <StorePreview
          project={project}
          document={document}
          artboard={currentArtboard}
          locale={locale}
          urls={assetUrls}
          designedTargets={(reuse.designed ?? []).map((d) => d.targetId)}
          onError={showPreviewError}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "export-choice" && document && (
        <ExportChoiceDialog artboards={document.artboards} initial={props.checkedArtboards} onExport={(ids) => void props.exportFiles(ids)} onClose={() => setDialog(null)} />
      )}
      {dialog === "deleted" && <RecentlyDeletedDialog deleted={deletion.deleted} languageName={appStoreLocaleName} onRestore={deletion.restoreDeleted} onClose={() => setDialog(null)} />}
      {banner.notice && (
        <ToastStack>
          <Toast
            tone={banner.notice.progress !== undefined ? "running" : "success"}
            title={banner.notice.title}
            {...(banner.notice.text ? { text: banner.notice.text } : {})}
            {...(banner.notice.progress !== undefined ? { progress: banner.notice.progress } : {})}
            {...(banner.notice.review
              ? {
                  action: (
                    <Button size="sm" variant="secondary" onClick={() => void banner.notice?.review?.()}>
                      Submit for Review
                    </Button>
                  ),
                }
              : {})}
            onDismiss={banner.dismiss}
          />
        </ToastStack>
      )}
      {deletion.deletedToast && <DeletedToast title={deletion.deletedToast.title ?? "Design deleted"} onUndo={() => void deletion.undoDelete()} onGone={() => deletion.setDeletedToast(null)} />}
    </>
  );
}
