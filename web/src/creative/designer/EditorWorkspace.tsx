// The designer: one design of the active project for one target, with its toolbar, tool rail,
// canvas and inspector. `ProjectWorkspace` wires the hooks that hold the workspace's state to the
// parts that show it.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { useBackend } from "../../backend/hooks";
import { useUnsavedWork } from "../../shared/ui/unsavedWork";
import { Toast, ToastStack, useCompactToolbar } from "../../kit";
import { useStoreOutput } from "./useStoreOutput";
import { uiStore, useUiStore } from "../../store/uiStore";
import type { Background, DesignDocument } from "../../shared/design/schema";
import { safeArea } from "../../shared/design/targets";
import { appStoreLocaleName } from "../../shared/stores/appStoreLocales";
import { Inspector } from "./inspector/Inspector";
import { useEditorAssets } from "./panels/useEditorAssets";
import { useDocumentAssetUrls } from "./useDocumentAssetUrls";
import type { ProjectRecording } from "./panels/projectRecordings";
import { baseScale, slotLayout } from "./layout";
import { defaultTarget, fixedTargets, type WorkspaceVariant } from "./targetChoice";
import { showsEmptyState } from "./lifecycle";
import { LoadingState } from "./LoadingState";
import { FailedPanel } from "../../kit/panelStates";
import { laidOutArtboards, useCurrentArtboard } from "./currentArtboard";
import { NoticeToast, useProjectCover } from "./WorkspaceLifecycle";
import { aiEditOf } from "./aiEditSources";
import { findElement } from "./workspaceElements";
import { useWorkspaceOutput } from "./workspaceOutput";
import { useScreenshotTranslation } from "./screenshotTranslation";
import { useDesignerSession, useDesignLoading } from "./designSession";
import { useWorkspaceTarget } from "./workspaceTarget";
import { useDesignCreation } from "./designCreation";
import { useEditingLocale, useWorkspaceSelection } from "./workspaceSelection";
import { useViewportFit } from "./viewportFit";
import { useWorkspaceArtboards } from "./workspaceArtboards";
import { DockedPanels, useDockedPanels } from "./DockedPanels";
import { useElementAdding } from "./elementAdding";
import { useRecordingClock } from "./recordingClock";
import { useAiEditing } from "./aiEditing";
import { useAssetActions } from "./assetActions";
import { canvasEdits } from "./canvasEdits";
import { useSelectionCommands } from "./selectionCommands";
import { useDeviceSwitch } from "./deviceSwitch";
import { useEnhanceJobs } from "./enhanceJobs";
import { useDesignDeletion } from "./designDeletion";
import { useReuseCandidate } from "./reuseCandidate";
import { workspaceMenus } from "./workspaceMenus";
import { WorkspaceToolbar } from "./WorkspaceToolbar";
import { WorkspaceRail } from "./WorkspaceRail";
import { CanvasArea } from "./CanvasArea";
import { EmptyDesignState } from "./EmptyDesignState";
import { WorkspaceDialogs, type WorkspaceDialog } from "./WorkspaceDialogs";

export interface EditorWorkspaceProps {
  variant?: WorkspaceVariant;
  toolbarStart?: ReactNode;
  toolbarEnd?: ReactNode;
  storeFilter?: "apple" | "play";
  splashStart?: { background?: string; textColor?: string; logoAssetId?: string };
  motionMode?: boolean;
  onOpenImage?: () => void;
}

const NO_RECORDINGS: readonly ProjectRecording[] = [];

export function EditorWorkspace(props: EditorWorkspaceProps) {
  const projectId = useUiStore((s) => s.activeProjectId);
  const project = useUiStore((s) => s.projects.find((p) => p.id === s.activeProjectId));
  useEffect(() => {
    if (!projectId) uiStore.getState().navigate("projects");
  }, [projectId]);
  if (!projectId || !project) return null;
  return <ProjectWorkspace key={projectId} projectId={projectId} {...props} />;
}

function ProjectWorkspace({ projectId, variant = "screenshots", toolbarStart, toolbarEnd, storeFilter, splashStart, motionMode = false, onOpenImage }: EditorWorkspaceProps & { projectId: string }) {
  const backend = useBackend();
  const project = useUiStore((s) => s.projects.find((p) => p.id === projectId))!;
  const { session, view } = useDesignerSession(backend, projectId);
  const { document, offered, setChosen, targetId, target, ready } = useWorkspaceTarget({ session, project, projectId, variant, motionMode, storeFilter });
  useDesignLoading(session, document, targetId);
  const { assets: editorAssets } = useEditorAssets(projectId);

  // What is being edited, and making a design when there is none.
  const { languages, locale, setEditingLocale } = useEditingLocale(document, project);
  const editing = useWorkspaceSelection(document, session);
  const { selection, setSelection, activeSurface, setActiveSurface } = editing;
  const { createDesign, attempted } = useDesignCreation({ backend, session, base: view.base, project, projectId, variant, motionMode, offered, targetId, target, splashStart, editorAssets, setActiveSurface });
  const commit = useCallback((after: DesignDocument, group?: string) => session.commit(after, targetId, group), [session, targetId]);

  // The canvas: its artboards, view, panels and what its tools and edits do.
  const scale = baseScale(document?.artboards ?? []);
  const currentArtboard = useCurrentArtboard(document?.artboards, activeSurface);
  const laidOut = useMemo(() => laidOutArtboards(variant, document?.artboards ?? [], currentArtboard), [variant, document?.artboards, currentArtboard]);
  const slots = useMemo(() => slotLayout(laidOut, scale), [laidOut, scale]);
  const fit = useViewportFit({ session, slots, scale, currentArtboardId: currentArtboard?.id, ready, targetId, artboardCount: document?.artboards.length ?? 0 });
  const artboards = useWorkspaceArtboards({ session, document, target, currentArtboard, commit, setActiveSurface, setSelection });
  const panels = useDockedPanels(projectId);
  const [copiedBackground, setCopiedBackground] = useState<Background | null>(null);
  const shotAssets = useMemo(() => (editorAssets ?? []).filter((a) => a.kind === "screenshot" && !a.missing && !a.logo), [editorAssets]);
  const assetUrls = useDocumentAssetUrls(backend, editorAssets, document, ready);
  const adding = useElementAdding({ session, document, projectId, target, currentArtboard, slots, commit, selection, activeSurface, setActiveSurface, setSelection, setEditRequest: editing.setEditRequest });
  const motion = useRecordingClock(motionMode, currentArtboard, activeSurface);
  const ai = useAiEditing({ session, document, projectId, variant, ready, editorAssets, currentArtboard, locale, assetUrls });
  const assets = useAssetActions({ backend, session, project, projectId, variant, target, editorAssets, currentArtboard, selection, commit, addElement: adding.addElement, artboardCommands: artboards.artboardCommands, setAiEdit: ai.setAiEdit, areaRef: fit.areaRef, viewportStore: fit.viewportStore, scale, slots, setActiveSurface, setSelection });
  const edits = canvasEdits({ session, document, locale, slots, motion, setActiveSurface });
  const commands = useSelectionCommands({ session, document, editing, commit, setPanning: fit.setPanning, assetsOpen: panels.assetsOpen, editorAssets, setAiEdit: ai.setAiEdit });

  useUnsavedWork(
    () => session.saves.hasUnsaved(),
    () => session.flush(),
    { reason: () => (view.status === "conflict" ? "conflict" : "connection"), flushOnUnmount: true },
  );

  // Output, translation, devices, dialogs and the design's lifecycle.
  const { notice, setNotice, exportFiles, installIntoApp } = useWorkspaceOutput({ session, busy: view.busy, document, projectId, project, variant, target, locale, checkedArtboards: artboards.checkedArtboards, assetUrls });
  const otherLocales = (project.locales ?? []).filter((l) => l !== (document?.locale ?? locale));
  const translation = useScreenshotTranslation({ session, document, projectId, commit });
  const [dialog, setDialog] = useState<WorkspaceDialog>(null);
  const [enhancing, setEnhancing] = useState<string[] | null>(null);
  const device = useDeviceSwitch({ backend, session, status: view.status, project, projectId, document, offered, targetId, setChosen, editing, setDialog });
  const banner = useStoreOutput({
    backend,
    session,
    project,
    document,
    artboard: currentArtboard,
    onShelf: activeSurface === "shelf",
    locale,
    urls: assetUrls,
    motionMode: motionMode && (variant === "header" || variant === "search"),
  });
  const header = variant === "header" || variant === "search";
  // Below 960 pixels the toolbar moves Undo, Redo, Store preview and Translate into the More menu.
  const [toolbarRef, compact] = useCompactToolbar<HTMLDivElement>();
  const canTranslate = otherLocales.length > 0 && variant !== "splash";
  const enhance = useEnhanceJobs({ backend, session, projectId, ready, assetUrls, editorAssets });
  const noDesign = showsEmptyState({
    hasDocument: Boolean(document),
    base: view.base,
    variant,
    targetId,
    defaultTargetId: defaultTarget(variant, offered, motionMode),
    firstCreationFailed: attempted.current && view.status === "error",
  });
  const deletion = useDesignDeletion({ backend, session, project, projectId, document, targetId, target, attempted, dialog, setDialog, noDesign, setActiveSurface });
  const fixed = fixedTargets(variant, motionMode) !== null;
  useProjectCover(backend, projectId, document, ready, variant, project.targets);
  const reuse = useReuseCandidate({ backend, projectId, variant, targetId, noDesign, previous: device.previous, dialog });

  const menus = workspaceMenus({
    session,
    view,
    compact,
    ready,
    variant,
    motionMode,
    fixed,
    header,
    projectId,
    folderPath: project.folderPath,
    document,
    target,
    targetId,
    currentArtboard,
    checkedArtboards: artboards.checkedArtboards,
    canTranslate,
    openTranslate: translation.openTranslate,
    copySourceCount: reuse.copySources.length,
    setDialog,
    takeCloud: deletion.takeCloud,
    saveAsCopy: deletion.saveAsCopy,
    deleteCurrent: artboards.deleteCurrent,
    exportFiles,
    installIntoApp,
    storeEntries: banner.entries,
    setEnhancing,
    setAiEdit: ai.setAiEdit,
    selectedAsset: aiEditOf(findElement(document, selection[selection.length - 1]), editorAssets),
  });

  // Rendering -------------------------------------------------------------------------
  const area = header && currentArtboard ? safeArea(targetId, currentArtboard.width, currentArtboard.height) : undefined;
  let body: ReactNode;
  if (document && ready) {
    body = (
      <div className="dz-body">
        <WorkspaceRail document={document} target={target} currentArtboard={currentArtboard} busy={Boolean(view.busy)} panels={panels} adding={adding} artboards={artboards} />
        <div className="dz-stage">
          <DockedPanels {...{ panels, session, document, projectId, variant, target, currentArtboard, editorAssets, assetUrls, editing, commit, assets }} />
          <CanvasArea
            {...{ session, document, project, variant, motionMode, target, locale, slots, scale, assetUrls, currentArtboard, commit, fit, editing, edits, assets, artboards, adding, motion }}
            busy={view.busy}
            safeArea={area}
            menu={commands}
          />
        </div>
        <Inspector
          document={document}
          target={target}
          selection={selection}
          activeSurface={activeSurface ?? currentArtboard?.id ?? ""}
          checkedArtboards={artboards.checkedArtboards}
          locale={locale}
          languageName={appStoreLocaleName}
          textSelection={editing.textSelection}
          textDraft={editing.textDraft}
          cropElementId={editing.cropElementId}
          commit={commit}
          endGroup={() => session.history.endGroup()}
          onSelect={setSelection}
          onClearTextSelection={() => editing.setTextSelection(null)}
          onCommand={(command) => commands.perform({ kind: command })}
          onToggleCrop={(id) => (editing.cropElementId === id ? editing.setCropElementId(null) : editing.requestCrop(id))}
          animationClock={motion.animating ? motion.clock : null}
          screenshots={shotAssets}
          recordings={adding.recordings ?? NO_RECORDINGS}
          copiedBackground={copiedBackground}
          onCopyBackground={setCopiedBackground}
          onOpenAssets={panels.openAssets}
        />
      </div>
    );
  } else if (noDesign) {
    body = (
      <EmptyDesignState
        {...{ variant, header, fixed, target, targetId, offered, reuse, createDesign, onOpenImage, setDialog }}
        switchTarget={device.switchTarget}
        deleted={deletion.deleted}
        message={view.message}
      />
    );
  } else if (view.readFailure !== null) {
    body = (
      <div style={{ flex: 1, display: "grid", placeItems: "center", padding: 32 }}>
        <FailedPanel title="The design could not load" message={view.readFailure} onRetry={() => session.retryReads()} />
      </div>
    );
  } else {
    body = <LoadingState message={view.message} />;
  }

  return (
    <div className="editor-workspace" data-editor-keys>
      <WorkspaceToolbar
        {...{ toolbarRef, compact, toolbarStart, toolbarEnd, session, view, ready, header, variant, motionMode, document, currentArtboard, target, targetId, offered }}
        {...{ locale, languages, setEditingLocale, canTranslate, otherLocales, translation, editing, artboards, commit, menus, setDialog, deletion }}
        switchTarget={device.switchTarget}
        switchRefusal={device.switchRefusal}
        safeArea={area}
      />
      {notice && <NoticeToast title={notice} onGone={() => setNotice(null)} />}
      {view.error && (
        <ToastStack>
          <Toast tone="error" title={view.error} onDismiss={() => session.set({ error: null })} />
        </ToastStack>
      )}
      {body}
      <WorkspaceDialogs
        {...{ backend, session, project, projectId, variant, storeFilter, header, document, target, offered, currentArtboard, locale, assetUrls, editorAssets, commit, dialog, setDialog }}
        {...{ enhancing, setEnhancing, enhance, ai, reuse, deletion, banner, exportFiles }}
        checkedArtboards={artboards.checkedArtboards}
        addDevice={device.addDevice}
      />
    </div>
  );
}
