// The inspector column: one element's sections, the multi-selection inspector, or the current
// artboard (or the shelf) when nothing is selected.
import { Button, useFlash } from "../../../kit";
import type { Artboard, Background, DesignDocument, Element, RichTextElement } from "../../../shared/design/schema";
import type { DesignTarget } from "../../../shared/design/targets";
import { align, distribute, restack, toggleFlag } from "../arrange";
import { SHELF_SURFACE } from "../saving";
import { FillEditor, Section } from "./controls";
import {
  AlignButtons,
  ArrangeSection,
  BlendSection,
  BlurSection,
  CropSection,
  FrameSection,
  ImageSection,
  isCroppable,
  LayoutSection,
  ShadowSection,
  ShapeSection,
  type SectionProps,
} from "./ElementSections";
import { findElement, updateArtboards, updateElements, type TextSelection } from "./model";
import { TextStyleEditor } from "./TextStyle";
import { AnimationSection, CameraSection } from "./AnimationSection";
import { withCamera } from "./animationEdits";
import type { AnimationClock } from "../animation";
import { assignScreenshot, type EditorAsset } from "../panels/assetRules";
import { EffectSection, ParticlesSection, ScreenRecordingSection, ScreenshotSection, ShaderSection, VideoSection } from "./LayerKindSections";
import type { ProjectRecording } from "../panels/projectRecordings";
import { withStableCallbacks } from "../stableCallbacks";
import "../designerColumns.css";

export interface InspectorProps {
  document: DesignDocument;
  target: DesignTarget;
  selection: readonly string[];
  activeSurface: string;
  /** Artboards checked for batch edits. */
  checkedArtboards: readonly string[];
  locale: string;
  languageName: (code: string) => string;
  textSelection: TextSelection | null;
  textDraft: { elementId: string; text: string } | null;
  cropElementId: string | null;
  commit: (next: DesignDocument, group?: string) => void;
  endGroup: () => void;
  onSelect: (ids: string[]) => void;
  onClearTextSelection: () => void;
  onCommand: (command: "duplicate" | "delete") => void;
  onToggleCrop: (elementId: string) => void;
  /** The animation clock while animation editing is on. */
  animationClock: AnimationClock | null;
  /** The project's uploaded screenshots, for mockups. */
  screenshots: readonly EditorAsset[];
  onOpenAssets: () => void;
  /** The project's recordings, for video layers and screen recordings. */
  recordings: readonly ProjectRecording[];
  copiedBackground: Background | null;
  onCopyBackground: (background: Background) => void;
}

const SWATCHES = ["#101827", "#3478f6", "#7c5cff", "#ffffff"];

function InspectorBody(props: InspectorProps) {
  const { document: doc, selection, locale, commit, endGroup } = props;
  const selected = selection.map((id) => findElement(doc, id)).filter((e): e is Element => Boolean(e));
  const replace = (next: Element, group?: string) => commit(updateElements(doc, [next.id], () => next), group);
  const replaceTexts = (next: RichTextElement[], group?: string) => {
    const byId = new Map(next.map((t) => [t.id, t]));
    commit(updateElements(doc, [...byId.keys()], (e) => byId.get(e.id) ?? e), group);
  };
  const ids = selected.map((e) => e.id);
  const header = (title: string, hint?: string) => (
    <header style={{ display: "grid", gap: 4 }}>
      <h2 style={{ fontSize: 14, margin: 0 }}>{title}</h2>
      {hint && <p style={{ fontSize: 12, margin: 0, color: "#64748b" }}>{hint}</p>}
    </header>
  );
  const elementActions = (allLocked: boolean, allHidden: boolean, several: boolean) => (
    <div style={{ display: "flex", gap: 4, flexWrap: "wrap" }}>
      {/* Named by what it copies: the rail's "Duplicate" copies the screen. */}
      <Button size="sm" variant="secondary" title="Ctrl+D" aria-label={several ? "Duplicate elements" : "Duplicate element"} onClick={() => props.onCommand("duplicate")}>
        Duplicate
      </Button>
      <Button size="sm" variant="secondary" onClick={() => commit(toggleFlag(doc, ids, "locked"))}>
        {allLocked ? (several ? "Unlock all" : "Unlock") : several ? "Lock all" : "Lock"}
      </Button>
      <Button size="sm" variant="secondary" onClick={() => commit(toggleFlag(doc, ids, "hidden"))}>
        {allHidden ? (several ? "Show all" : "Show") : several ? "Hide all" : "Hide"}
      </Button>
      <Button size="sm" variant="danger" title="Delete" aria-label={several ? "Delete elements" : "Delete element"} onClick={() => props.onCommand("delete")}>
        Delete
      </Button>
    </div>
  );

  if (selected.length > 1) {
    const surfaces = new Set(selected.map((e) => surfaceOf(doc, e.id)));
    const several = surfaces.size > 1;
    const texts = selected.filter((e): e is RichTextElement => e.type === "richText");
    const unlocked = selected.filter((e) => !e.locked).length;
    return (
      <>
        {header(`${selected.length} selected`, several ? `Across ${surfaces.size} screenshots. Shift-click to add or remove.` : "Shift-click to add or remove.")}
        {elementActions(selected.every((e) => e.locked), selected.every((e) => e.hidden), true)}
        <Section title="Align" {...(several ? { hint: "Aligns on each screenshot separately." } : {})}>
          <AlignButtons several onAlign={(how) => commit(align(doc, ids, how))} />
          <div style={{ display: "flex", gap: 4 }}>
            {(["horizontal", "vertical"] as const).map((axis) => (
              <Button key={axis} size="sm" variant="secondary" disabled={several || unlocked < 3} onClick={() => commit(distribute(doc, ids, axis))}>
                {axis === "horizontal" ? "Distribute horizontally" : "Distribute vertically"}
              </Button>
            ))}
          </div>
        </Section>
        {texts.length > 0 && texts.length < selected.length && (
          <Section title="Text">
            <Button size="sm" variant="secondary" onClick={() => props.onSelect(texts.map((t) => t.id))}>
              {texts.length === 1 ? "Edit 1 text" : `Edit ${texts.length} texts`}
            </Button>
          </Section>
        )}
        {texts.length === selected.length && (
          <TextStyleEditor texts={texts} locale={locale} primaryLocale={doc.locale} selection={null} draft={null} onChange={replaceTexts} onEnd={endGroup} onClearSelection={props.onClearTextSelection} />
        )}
      </>
    );
  }

  const element = selected[0];
  if (element) {
    const surfaceId = surfaceOf(doc, element.id);
    const common: SectionProps = { element, locale, primaryLocale: doc.locale, languageName: props.languageName, onChange: replace, onEnd: endGroup };
    const draft = props.textDraft?.elementId === element.id ? props.textDraft.text : null;
    return (
      <>
        {header(element.name)}
        {elementActions(element.locked, element.hidden, false)}
        <LayoutSection {...common} />
        {element.type === "deviceFrame" && <FrameSection {...common} element={element} target={props.target} />}
        {(element.type === "deviceFrame" || element.type === "scene3d") && (
          <ScreenshotSection element={element} screenshots={props.screenshots} onAssign={(assetId) => commit(assignScreenshot(doc, element.id, assetId))} onOpenAssets={props.onOpenAssets} />
        )}
        {element.type === "image" && <ImageSection {...common} element={element} onOpenAssets={props.onOpenAssets} />}
        {isCroppable(element) && !element.locked && (
          <CropSection {...common} element={element} cropping={props.cropElementId === element.id} onToggleCrop={() => props.onToggleCrop(element.id)} />
        )}
        {element.type === "deviceFrame" && <ScreenRecordingSection {...common} element={element} recordings={props.recordings} />}
        {element.type === "video" && <VideoSection {...common} element={element} recordings={props.recordings} />}
        {element.type === "particles" && <ParticlesSection {...common} element={element} />}
        {element.type === "shader" && <ShaderSection {...common} element={element} />}
        {element.type === "effect" && <EffectSection {...common} element={element} />}
        {props.animationClock && animatedBoard(doc, surfaceId) && (
          <AnimationSection key={element.id} element={element} artboard={animatedBoard(doc, surfaceId)!} clock={props.animationClock} onChange={replace} onEnd={endGroup} />
        )}
        {isCroppable(element) && !element.locked && <ShadowSection {...common} element={element} />}
        {element.type === "richText" && (
          <TextStyleEditor
            texts={[element]}
            locale={locale}
            primaryLocale={doc.locale}
            selection={props.textSelection}
            draft={draft}
            onChange={replaceTexts}
            onEnd={endGroup}
            onClearSelection={props.onClearTextSelection}
          />
        )}
        {element.type === "shape" && <ShapeSection {...common} element={element} />}
        <BlurSection {...common} />
        <BlendSection {...common} />
        <ArrangeSection onShelf={surfaceId === SHELF_SURFACE} onAlign={(how) => commit(align(doc, [element.id], how))} onRestack={(how) => commit(restack(doc, element.id, how))} />
      </>
    );
  }

  if (props.activeSurface === SHELF_SURFACE) {
    return (
      <>
        {header("Off-canvas")}
        <p style={{ fontSize: 12 }}>Not exported. Drag onto a screenshot to use.</p>
      </>
    );
  }
  const artboard = doc.artboards.find((a) => a.id === props.activeSurface) ?? doc.artboards[0];
  if (!artboard) return null;
  const batch = props.checkedArtboards.length > 1 && props.checkedArtboards.includes(artboard.id) ? props.checkedArtboards : [artboard.id];
  const edit = (f: (a: Artboard) => Artboard, group?: string) => commit(updateArtboards(doc, batch, f), group);
  return (
    <>
      <ArtboardInspector artboard={artboard} batch={batch} commit={edit} endGroup={endGroup} copied={props.copiedBackground} onCopy={props.onCopyBackground} />
      {props.animationClock && artboard.motion && (
        <CameraSection
          key={artboard.id}
          artboard={artboard}
          clock={props.animationClock}
          onChange={(motion, group) => edit((a) => (a.motion ? { ...a, motion: withCamera(a.motion, motion.camera ?? []) } : a), group)}
          onEnd={endGroup}
        />
      )}
    </>
  );
}

interface ArtboardInspectorProps {
  artboard: Artboard;
  batch: readonly string[];
  commit: (f: (a: Artboard) => Artboard, group?: string) => void;
  endGroup: () => void;
  copied: Background | null;
  onCopy: (background: Background) => void;
}

function ArtboardInspector({ artboard, batch, commit, endGroup, copied, onCopy }: ArtboardInspectorProps) {
  const background = artboard.background;
  const [justCopied, flashCopied] = useFlash();
  const swatch = copied && copied.kind !== "ai-chroma" ? (copied.kind === "solid" ? copied.color : `linear-gradient(90deg, ${copied.stops.map((s) => s.color).join(", ")})`) : "#00b140";
  return (
    <>
      <header>
        <h2 style={{ fontSize: 14, margin: 0 }}>{batch.length > 1 ? `${batch.length} screenshots` : artboard.name}</h2>
      </header>
      <Section
        title="Background"
        actions={
          <>
            <Button size="sm" variant="ghost" onClick={() => (onCopy(structuredClone(background)), flashCopied())}>
              {justCopied ? "Copied" : "Copy background"}
            </Button>
            <Button size="sm" variant="ghost" disabled={!copied} onClick={() => copied && commit((a) => ({ ...a, background: structuredClone(copied) }))}>
              {copied && <span aria-hidden="true" style={{ display: "inline-block", width: 10, height: 10, borderRadius: 5, background: swatch, marginRight: 4 }} />}
              Paste background
            </Button>
          </>
        }
      >
        {background.kind === "ai-chroma" ? (
          <p style={{ fontSize: 12 }} title="AI Enhance replaces this background with a scene.">
            AI green screen
          </p>
        ) : (
          <FillEditor label="Background" fill={background} onChange={(fill, group) => commit((a) => ({ ...a, background: fill }), group)} onEnd={endGroup} />
        )}
        <div style={{ display: "flex", gap: 4 }}>
          {SWATCHES.map((color) => (
            <button
              key={color}
              type="button"
              aria-label={`Set background to ${color}`}
              onClick={() => commit((a) => ({ ...a, background: { kind: "solid", color } }))}
              style={{ width: 22, height: 22, borderRadius: 11, background: color, border: "1px solid #cbd5e1" }}
            />
          ))}
          <button
            type="button"
            aria-label="Use AI green screen"
            title="AI green screen: AI Enhance replaces it with a scene"
            onClick={() => commit((a) => ({ ...a, background: { kind: "ai-chroma" } }))}
            style={{ width: 22, height: 22, borderRadius: 11, background: "#00b140", border: "1px solid #cbd5e1" }}
          />
        </div>
      </Section>
    </>
  );
}

function animatedBoard(doc: DesignDocument, surfaceId: string): Artboard | undefined {
  const board = doc.artboards.find((a) => a.id === surfaceId);
  return board?.motion ? board : undefined;
}

function surfaceOf(doc: DesignDocument, elementId: string): string {
  return doc.artboards.find((a) => a.elements.some((e) => e.id === elementId))?.id ?? SHELF_SURFACE;
}

const StableBody = withStableCallbacks(InspectorBody, [
  "commit",
  "endGroup",
  "onSelect",
  "onClearTextSelection",
  "onCommand",
  "onToggleCrop",
  "languageName",
  "onOpenAssets",
  "onCopyBackground",
]);

/** The inspector re-renders only when its data inputs change. */
export function Inspector(props: InspectorProps) {
  return (
    <aside aria-label="Inspector" className="dz-inspector">
      <StableBody {...props} />
    </aside>
  );
}
