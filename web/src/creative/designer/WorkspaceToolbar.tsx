// The designer's toolbar: the variant choice of header and search art, the device and language,
// Translate texts, Undo and Redo, the save state, the AI, output and More menus, Store preview,
// the ways out of a conflict and the count of texts outside the Apple art safe area.
import type { ReactNode } from "react";
import { Button, MenuButton, SaveStateIndicator, Select, type MenuAction } from "../../kit";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import { designLimit, type DesignTarget, type Rect } from "../../shared/design/targets";
import { appStoreLocaleName } from "../../shared/stores/appStoreLocales";
import { TranslateDialog } from "../../shared/ui/TranslateDialog";
import { countText, STUDIO_TEXTS } from "../texts";
import { useOnly as onlyInUse } from "./artboardInclusion";
import type { DesignDeletion } from "./designDeletion";
import { DeviceSelect, SwitchRefusal } from "./DeviceSelect";
import { textsOutside } from "./guides";
import { canAddDevice } from "./lifecycle";
import type { useScreenshotTranslation } from "./screenshotTranslation";
import type { DesignerSession } from "./session";
import { hasStorePreview } from "./StorePreview";
import type { WorkspaceVariant } from "./targetChoice";
import { VariantSelect } from "./VariantSelect";
import type { WorkspaceArtboards } from "./workspaceArtboards";
import type { WorkspaceDialog } from "./WorkspaceDialogs";
import { MoreMenu } from "./WorkspaceLifecycle";
import type { WorkspaceSelection } from "./workspaceSelection";

export interface WorkspaceToolbarProps {
  toolbarRef: (el: HTMLDivElement | null) => void;
  compact: boolean;
  toolbarStart: ReactNode;
  toolbarEnd: ReactNode;
  session: DesignerSession;
  view: DesignerSession["view"];
  ready: boolean;
  header: boolean;
  variant: WorkspaceVariant;
  motionMode: boolean;
  document: DesignDocument | null;
  currentArtboard: Artboard | undefined;
  target: DesignTarget;
  targetId: string;
  offered: string[];
  switchTarget: (id: string) => Promise<void>;
  switchRefusal: string | null;
  locale: string;
  languages: string[];
  setEditingLocale: (locale: string) => void;
  canTranslate: boolean;
  otherLocales: string[];
  translation: ReturnType<typeof useScreenshotTranslation>;
  editing: WorkspaceSelection;
  artboards: WorkspaceArtboards;
  commit: (after: DesignDocument) => void;
  menus: { more: MenuAction[]; output: MenuAction[]; ai: MenuAction[] };
  setDialog: (dialog: WorkspaceDialog) => void;
  deletion: DesignDeletion;
  /** The Apple art safe area of the current artboard, if it has one. */
  safeArea: Rect | undefined;
}

export function WorkspaceToolbar(props: WorkspaceToolbarProps) {
  const { compact, session, view, ready, header, variant, motionMode, document, currentArtboard, target, targetId, locale, canTranslate, translation, menus, setDialog, deletion } = props;
  const { translating, setTranslating, openTranslate, translate } = translation;
  const area = props.safeArea;
  const outside = area && currentArtboard ? textsOutside(currentArtboard.elements, area) : [];
  const safeAreaBadge =
    outside.length > 0 ? (
      <span role="status" title={outside.map((e) => e.name).join(", ")}>
        {countText(STUDIO_TEXTS.textsOutsideSafeArea, outside.length)}
      </span>
    ) : null;
  return (
    <div ref={props.toolbarRef} className="designer-toolbar" role="toolbar" aria-label="Designer" data-compact={compact || undefined} style={{ display: "flex", flexWrap: "wrap", gap: 8, alignItems: "center", padding: 8 }}>
      {props.toolbarStart}
      {header && document && ready && currentArtboard && (
        <VariantSelect
          artboards={document.artboards}
          currentId={currentArtboard.id}
          canAdd={document.artboards.length < designLimit(target)}
          disabled={Boolean(view.busy)}
          onShow={(id) => {
            props.editing.setActiveSurface(id);
            props.editing.setSelection([]);
          }}
          onNew={() => void props.artboards.artboardCommands.duplicate([currentArtboard.id])}
          onUse={() => props.commit(onlyInUse(document, currentArtboard.id))}
        />
      )}
      {variant !== "feature-graphic" && variant !== "installer" && (
        <>
          <DeviceSelect variant={variant} offered={props.offered} value={targetId} canAdd={canAddDevice(variant, props.offered, motionMode)} onChange={(id) => void props.switchTarget(id)} />
          <SwitchRefusal text={props.switchRefusal} />
        </>
      )}
      {variant !== "splash" && (
        <Select aria-label="Language" value={locale} onChange={(e) => props.setEditingLocale(e.target.value)}>
          {props.languages.map((code) => (
            <option key={code} value={code}>
              {appStoreLocaleName(code)}
            </option>
          ))}
        </Select>
      )}
      {!compact && canTranslate && (
        <Button variant="secondary" size="sm" disabled={!ready} onClick={openTranslate}>
          Translate texts
        </Button>
      )}
      {!compact && (
        <>
          <Button variant="secondary" size="sm" tooltip="Ctrl+Z" onClick={() => void session.history.undo()} disabled={Boolean(view.busy) || session.history.undoStack.length === 0}>
            Undo
          </Button>
          <Button variant="secondary" size="sm" tooltip="Ctrl+Shift+Z" onClick={() => void session.history.redo()} disabled={Boolean(view.busy) || session.history.redoStack.length === 0}>
            Redo
          </Button>
        </>
      )}
      <SaveStateIndicator state={view.status} {...(view.message ? { message: view.message } : {})} />
      {menus.ai.length > 0 && <MoreMenu label="AI" title="AI tools" actions={menus.ai} />}
      {!compact && hasStorePreview(targetId) && (
        <Button variant="secondary" size="sm" disabled={!ready} onClick={() => setDialog("store-preview")}>
          Store preview
        </Button>
      )}
      <MenuButton size="sm" menuLabel={motionMode ? STUDIO_TEXTS.exportVideo : STUDIO_TEXTS.outputButton} actions={menus.output} loading={view.busy === "export"} disabled={!ready || Boolean(view.busy)}>
        {motionMode ? STUDIO_TEXTS.exportVideo : STUDIO_TEXTS.outputButton}
      </MenuButton>
      {view.status === "conflict" && (
        <>
          <Button variant="secondary" size="sm" onClick={deletion.takeCloud}>
            Use cloud
          </Button>
          <Button variant="secondary" size="sm" onClick={() => void deletion.saveAsCopy()}>
            Save as copy
          </Button>
        </>
      )}
      {translating && document && (
        <TranslateDialog
          title="Translate texts"
          sourceLanguageName={appStoreLocaleName(document.locale)}
          languages={props.otherLocales.map((code) => ({ code, name: appStoreLocaleName(code) }))}
          translate={translate}
          onClose={() => setTranslating(false)}
        />
      )}
      {safeAreaBadge}
      <MoreMenu ref={deletion.moreButton} actions={menus.more} />
      {props.toolbarEnd}
    </div>
  );
}
