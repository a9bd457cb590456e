// The canvas column: the canvas with its plates, veils and installer preview, the artboard headers
// and the batch bar, the video picker, the context menu, the animation bar of motion designs and
// the zoom bar.
import { Button, ContextMenu, type MenuAction } from "../../kit";
import type { UiProject } from "../../store/uiStore";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import { designLimit, type DesignTarget, type Rect } from "../../shared/design/targets";
import { AnimationBar } from "./AnimationBar";
import { ArtboardHeaders, BatchBar } from "./ArtboardHeaders";
import { includedPositions, sparesAllowed } from "./artboardInclusion";
import type { AssetActions } from "./assetActions";
import { ArtboardPlates, CanvasVeils, InstallerPreview, surfaceRadius } from "./CanvasOverlays";
import type { canvasEdits } from "./canvasEdits";
import { DesignerCanvas } from "./DesignerCanvas";
import type { ElementAdding } from "./elementAdding";
import type { Slot } from "./layout";
import { AddVideoDialog } from "./panels/AddVideoDialog";
import { ReadinessVeil } from "./ReadinessVeil";
import type { RecordingClock } from "./recordingClock";
import type { DesignerSession } from "./session";
import { fixedTargets, type WorkspaceVariant } from "./targetChoice";
import type { ViewportFit } from "./viewportFit";
import type { WorkspaceArtboards } from "./workspaceArtboards";
import type { WorkspaceSelection } from "./workspaceSelection";

export interface CanvasAreaProps {
  session: DesignerSession;
  document: DesignDocument;
  project: UiProject;
  variant: WorkspaceVariant;
  motionMode: boolean;
  target: DesignTarget;
  busy: DesignerSession["view"]["busy"];
  locale: string;
  slots: Slot[];
  scale: number;
  assetUrls: Record<string, string>;
  currentArtboard: Artboard | undefined;
  /** The Apple art safe area of the current artboard, if it has one. */
  safeArea: Rect | undefined;
  commit: (after: DesignDocument, group?: string) => void;
  fit: ViewportFit;
  editing: WorkspaceSelection;
  edits: ReturnType<typeof canvasEdits>;
  assets: AssetActions;
  artboards: WorkspaceArtboards;
  adding: ElementAdding;
  menu: { menu: { x: number; y: number } | null; setMenu: (at: { x: number; y: number } | null) => void; menuActions: MenuAction[] };
  motion: RecordingClock;
}

export function CanvasArea(props: CanvasAreaProps) {
  const { session, document, project, variant, motionMode, target, locale, slots, scale, assetUrls, currentArtboard, commit, fit, editing, edits, assets, artboards, adding, motion } = props;
  const { viewport, viewportStore } = fit;
  const { selection, setSelection, setActiveSurface, setTextSelection } = editing;
  const { checkedArtboards, setCheckedArtboards, artboardCommands } = artboards;
  const { menu, setMenu } = props.menu;
  const area = props.safeArea;
  return (
    <div ref={fit.areaRef} className="dz-canvas">
      {fit.veil.veiled && <ReadinessVeil />}
      <DesignerCanvas
        document={document}
        locale={locale}
        slots={slots}
        scale={scale}
        assetUrls={assetUrls}
        selectedElementIds={selection}
        editRequest={editing.editRequest}
        onEditRequestDone={() => editing.setEditRequest(null)}
        onSelect={(surface, ids) => {
          if (surface) setActiveSurface(surface);
          setSelection(ids);
          setTextSelection((t) => (t && ids.length === 1 && ids[0] === t.elementId ? t : null));
        }}
        onTextSelection={setTextSelection}
        onTextDraft={(elementId, text) => editing.setTextDraft(text === null ? null : { elementId, text })}
        onTransforms={edits.applyTransforms}
        onMoveElements={edits.moveElements}
        onDropTarget={assets.setDropTarget}
        onTextEdit={edits.editText}
        viewportStore={viewportStore}
        cornerRadius={surfaceRadius(variant, scale)}
        underlay={
          <ArtboardPlates
            slots={slots}
            viewport={viewport}
            scale={scale}
            store={viewportStore}
            radius={surfaceRadius(variant, scale)}
            activeId={fixedTargets(variant, motionMode) ? null : (currentArtboard?.id ?? null)}
            dropTargetId={assets.dropTarget}
          />
        }
        overlay={
          <CanvasVeils
            slots={slots}
            artboards={document.artboards}
            viewport={viewport}
            scale={scale}
            store={viewportStore}
            radius={surfaceRadius(variant, scale)}
            safeArea={area && currentArtboard && fit.showSafeArea ? { artboardId: currentArtboard.id, rect: area } : undefined}
          />
        }
        installerPreview={
          variant === "installer" && slots[0] && document.artboards[0] ? (
            <InstallerPreview
              slot={slots[0]}
              artboardWidth={document.artboards[0].width}
              viewport={viewport}
              scale={scale}
              store={viewportStore}
              appName={project.name}
              appIconUrl={project.logoUrl ?? project.iconUrl}
            />
          ) : null
        }
        panning={fit.panning}
        onManualView={fit.manualView}
        onContextMenu={(x, y) => setMenu({ x, y })}
        onActivateSurface={(id) => {
          // The shelf becomes active only when it holds something.
          if (id === "shelf" && (session.document()?.shelf.elements.length ?? 0) === 0) return;
          setActiveSurface(id);
        }}
        cropElementId={editing.cropElementId}
        onCrop={edits.commitCrop}
        onRequestCrop={editing.requestCrop}
        motionClock={motionMode ? motion.clock : null}
      />
      {!fixedTargets(variant, motionMode) && (
        <ArtboardHeaders
          slots={slots}
          artboards={document.artboards}
          viewport={viewport}
          scale={scale}
          activeId={currentArtboard?.id ?? null}
          checked={checkedArtboards}
          positions={includedPositions(document)}
          spares={sparesAllowed(target)}
          canDuplicate={document.artboards.length < designLimit(target) && !props.busy}
          onCheck={(id, on) => setCheckedArtboards((c) => (on ? [...c.filter((x) => x !== id), id] : c.filter((x) => x !== id)))}
          onActivate={(id) => {
            setActiveSurface(id);
            setSelection([]);
          }}
          onRename={artboards.rename}
          onCommand={artboards.artboardCommand}
          onReveal={fit.reveal}
        />
      )}
      {checkedArtboards.length > 0 && (
        <BatchBar
          count={checkedArtboards.length}
          total={document.artboards.length}
          onDuplicate={() => void artboardCommands.duplicate(checkedArtboards).then((copies) => copies.length > 0 && setCheckedArtboards(copies))}
          onDelete={() => void artboards.deleteArtboards(checkedArtboards)}
          onSelectAll={() => setCheckedArtboards(document.artboards.map((a) => a.id))}
          onClear={() => setCheckedArtboards([])}
        />
      )}
      {adding.addingVideo && <AddVideoDialog recordings={adding.recordings} error={adding.recordingsError} onClose={() => adding.setAddingVideo(false)} onPick={adding.addVideo} />}
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={props.menu.menuActions} onClose={() => setMenu(null)} />}
      {motion.animating && currentArtboard && (
        <div style={{ position: "absolute", bottom: 8, left: 8, background: "white", borderRadius: 8, padding: 4 }}>
          <AnimationBar
            artboard={currentArtboard}
            clock={motion.clock}
            record={motion.record}
            onRecord={motion.setRecord}
            onChange={(next, group) => commit({ ...document, artboards: document.artboards.map((a) => (a.id === next.id ? next : a)) }, group)}
            onEndGroup={() => session.history.endGroup()}
            selectedIds={selection}
            onSelect={(id) => {
              setSelection([id]);
              setTextSelection(null);
            }}
          />
        </div>
      )}
      <div style={{ position: "absolute", bottom: 8, right: 8, display: "flex", gap: 4, alignItems: "center" }}>
        <Button variant="secondary" size="sm" onClick={() => fit.zoomBy(0.85)}>
          Zoom out
        </Button>
        <span>{Math.round(viewport.zoom * 100)}%</span>
        <Button variant="secondary" size="sm" onClick={() => fit.zoomBy(1.15)}>
          Zoom in
        </Button>
        <Button variant="secondary" size="sm" onClick={fit.fit}>
          Fit all
        </Button>
        {area && (
          <Button variant="secondary" size="sm" onClick={() => fit.setShowSafeArea((v) => !v)}>
            {fit.showSafeArea ? "Hide safe area" : "Show safe area"}
          </Button>
        )}
      </div>
    </div>
  );
}
