// The inspector of the active scene and its appearance panel.
import { Button, PanelSection, Select, Switch, ToneScope } from "../../kit";
import { DEVICE_FRAMES } from "../frames";
import { DEFAULT_SCENE_STYLE, type CreativeVideoDocument, type SceneStyle, type VideoScene } from "../videoDocument";
import type { MediaItem, VideoStore } from "./editorDocument";
import { ChoiceField, ColorChoice, languageName, NumberField, PercentSlider, RangeField, TextField } from "./fields";
import {
  canDuplicateScene,
  duplicateScene,
  durationLimit,
  FIRST_STYLE,
  languageText,
  moveScene,
  recordingFit,
  removeScene,
  removeStyleMember,
  sourceChoice,
  updateScene,
  withStyle,
} from "./inspectorEdits";
import { chooseMedia } from "./mediaPicker";

export interface SceneInspectorProps {
  film: CreativeVideoDocument;
  scene: VideoScene | undefined;
  index: number;
  media: readonly MediaItem[];
  language: string;
  primaryLanguage: string;
  busy: boolean;
  onCommit(doc: CreativeVideoDocument, activeSceneId?: string): void;
  onPick(role: "replace" | "logo"): void;
  onEditDesign?: (target: string) => void;
}

const STORE_HINTS: Record<VideoStore, string> = {
  ads: "Show your app, explain its benefits and end with a clear invitation.",
  play: "Show your app in use. Export a video up to 30 seconds, upload it to YouTube, then add its link to your Google Play listing.",
  apple: "App previews must show the app in use. Headers and search videos can use marketing artwork.",
};

export function SceneInspector(p: SceneInspectorProps) {
  const { film, scene } = p;
  if (!scene) {
    return (
      <section aria-label="Scene settings" className="tv-video-inspector">
        <h2 className="tv-video-inspector-title">Scene settings</h2>
        <p className="tv-video-hint">Add a scene, then select it to edit its text, timing and motion.</p>
        <p className="tv-video-hint">{STORE_HINTS[film.store ?? "apple"]}</p>
      </section>
    );
  }
  const edit = (change: Partial<VideoScene>) => p.onCommit(updateScene(film, scene.id, change), scene.id);
  const hasMedia = scene.kind === "image" || scene.kind === "video";
  const mediaItem = p.media.find((m) => m._id === (scene.localizedAssetIds?.[p.language] ?? scene.assetId));
  const fit = recordingFit(scene, mediaItem?.duration);
  const text = languageText(scene.text, p.language, p.primaryLanguage);
  const usingPrimary = p.language !== p.primaryLanguage && !scene.text[p.language] && !!scene.text[p.primaryLanguage];
  return (
    <section aria-label={`Scene ${p.index + 1}`} className="tv-video-inspector">
      <h2 className="tv-video-inspector-title">Scene {p.index + 1}</h2>
      <ToneScope size="sm">
        <fieldset disabled={p.busy} className="tv-video-fieldset">
          {hasMedia && <SourceField {...p} scene={scene} />}
          <PanelSection>
            {scene.kind === "design" && (
              <div className="tv-video-design">
                <p className="tv-video-hint">Plays a design. Changes to the design show up here.</p>
                {p.onEditDesign && scene.design && (
                  <Button size="sm" variant="secondary" onClick={() => p.onEditDesign!(scene.design!.target)}>
                    Edit design
                  </Button>
                )}
              </div>
            )}
            <div className={scene.kind === "video" ? "tv-video-pair" : undefined}>
              <NumberField
                label="Duration (seconds)"
                value={scene.duration}
                min={0.5}
                max={durationLimit(film, scene)}
                step={0.5}
                onCommit={(duration) => edit({ duration })}
              />
              {scene.kind === "video" && (
                <NumberField
                  label="Clip start (seconds)"
                  value={scene.trimStart}
                  min={0}
                  max={3600}
                  step={0.1}
                  onCommit={(trimStart) => edit({ trimStart })}
                />
              )}
            </div>
            {fit && (
              <div role="note" className="tv-notice tv-notice-warning tv-video-note">
                <p>A recording is shorter than its scene. Shorten the scene or choose another recording.</p>
                <Button size="sm" variant="secondary" disabled={!fit.possible} onClick={() => edit({ duration: fit.duration })}>
                  Shorten to recording
                </Button>
              </div>
            )}
            {scene.kind !== "design" && (
              <TextField
                label={languageName(p.language)}
                value={text}
                rows={3}
                placeholder="Add a message for this scene"
                note={usingPrimary ? `Using ${languageName(p.primaryLanguage)} text. Edit here to create this language's version.` : undefined}
                onChange={(value) => edit({ text: { ...scene.text, [p.language]: value } })}
              />
            )}
          </PanelSection>
          {scene.kind !== "design" && <AppearancePanel {...p} scene={scene} edit={edit} />}
          <PanelSection title="Motion and transition" heading="h3">
            <div className={scene.kind !== "design" ? "tv-video-pair" : undefined}>
              {scene.kind !== "design" && (
                <ChoiceField
                  label="Motion"
                  value={scene.motion}
                  options={[
                    { value: "none", label: "None" },
                    { value: "zoom", label: "Slow zoom" },
                    { value: "pan", label: "Slow pan" },
                  ]}
                  onChange={(motion) => edit({ motion })}
                />
              )}
              <ChoiceField
                label="Transition"
                value={scene.transition}
                options={[
                  { value: "cut", label: "Cut" },
                  { value: "fade", label: "Fade" },
                  { value: "slide", label: "Slide" },
                ]}
                onChange={(transition) => edit({ transition })}
              />
            </div>
          </PanelSection>
          {scene.kind === "video" && (
            <PanelSection title="Audio" heading="h3">
              <PercentSlider label="Volume" value={scene.volume} onChange={(volume) => edit({ volume })} />
            </PanelSection>
          )}
          <PanelSection>
            <div className="tv-video-actions">
              <Button
                size="sm"
                variant="secondary"
                disabled={p.index === 0}
                onClick={() => p.onCommit(moveScene(film, scene.id, -1), scene.id)}
              >
                Move scene earlier
              </Button>
              <Button
                size="sm"
                variant="secondary"
                disabled={p.index === film.scenes.length - 1}
                onClick={() => p.onCommit(moveScene(film, scene.id, 1), scene.id)}
              >
                Move scene later
              </Button>
              <Button
                size="sm"
                variant="secondary"
                disabled={!canDuplicateScene(film, scene)}
                onClick={() => {
                  const id = crypto.randomUUID();
                  p.onCommit(duplicateScene(film, scene.id, id), id);
                }}
              >
                Duplicate
              </Button>
              <Button size="sm" variant="secondary" onClick={() => p.onCommit(removeScene(film, scene.id))}>
                Remove
              </Button>
            </div>
          </PanelSection>
        </fieldset>
      </ToneScope>
    </section>
  );
}

function SourceField(p: SceneInspectorProps & { scene: VideoScene }) {
  const choice = sourceChoice(p.scene, p.language, p.media);
  const pick = (id: string) => {
    if (choice.editsBase) return p.onCommit(updateScene(p.film, p.scene.id, { assetId: id }), p.scene.id);
    const item = p.media.find((m) => m._id === id);
    if (!item) return;
    const outcome = chooseMedia(p.film, item, {
      role: "replace",
      activeScene: p.scene,
      language: p.language,
      primaryLanguage: p.primaryLanguage,
      newId: () => crypto.randomUUID(),
    });
    if (outcome.kind === "changed") p.onCommit(outcome.document, p.scene.id);
  };
  return (
    <PanelSection
      title="Source"
      heading="h3"
      actions={
        <Button size="sm" variant="secondary" onClick={() => p.onPick("replace")}>
          Choose another source
        </Button>
      }
    >
      <Select aria-label={languageName(p.language)} value={choice.value} onChange={(e) => pick(e.target.value)}>
        {choice.unlisted && (
          <option value={choice.value} disabled>
            File unavailable
          </option>
        )}
        {choice.options.map((o) => (
          <option key={o.id} value={o.id} disabled={o.disabled}>
            {o.label}
          </option>
        ))}
      </Select>
    </PanelSection>
  );
}

const LAYOUTS: { value: SceneStyle["layout"]; label: string }[] = [
  { value: "full", label: "Full screen" },
  { value: "device", label: "Device on background" },
  { value: "split", label: "Text beside app" },
  { value: "card", label: "Title card" },
];

function layoutOptions(restricted: boolean, card: boolean) {
  if (restricted) return LAYOUTS.filter((l) => l.value === "full");
  if (card) return LAYOUTS.filter((l) => l.value === "card");
  return LAYOUTS.filter((l) => l.value !== "card");
}

function AppearancePanel(
  p: SceneInspectorProps & {
    scene: VideoScene;
    edit(change: Partial<VideoScene>): void;
  },
) {
  const { scene, edit } = p;
  if (!scene.style) {
    return (
      <PanelSection>
        <Button size="sm" variant="secondary" onClick={() => edit(withStyle(scene, FIRST_STYLE))}>
          Appearance
        </Button>
      </PanelSection>
    );
  }
  const style = { ...DEFAULT_SCENE_STYLE, ...scene.style };
  const set = (change: Partial<SceneStyle>) => edit(withStyle(scene, change));
  const restricted = p.film.store === "apple" && p.film.purpose === "preview";
  const card = scene.kind === "card";
  const subtitle = languageText(scene.subtitle, p.language, p.primaryLanguage);
  return (
    <PanelSection title="Appearance" heading="h3">
      <div role="group" aria-label="Appearance" className="tv-video-group">
        <ChoiceField label="Layout" value={style.layout} options={layoutOptions(restricted, card)} onChange={(layout) => set({ layout })} />
        <div className="tv-video-pair">
          <ColorChoice label="Background" value={style.background} onChange={(background) => set({ background })} />
          {style.backgroundEnd !== undefined && (
            <ColorChoice label="Second color" value={style.backgroundEnd} onChange={(backgroundEnd) => set({ backgroundEnd })} />
          )}
        </div>
        <Switch
          showLabel
          label="Gradient"
          checked={style.backgroundEnd !== undefined}
          onChange={(on) => edit(on ? withStyle(scene, { backgroundEnd: "#312e81" }) : removeStyleMember(scene, "backgroundEnd"))}
        />
        <div className="tv-video-pair">
          <ColorChoice label="Text color" value={style.color} onChange={(color) => set({ color })} />
          <RangeField label="Text size" value={style.fontSize} min={2} max={12} step={0.25} onChange={(fontSize) => set({ fontSize })} />
        </div>
        <div className="tv-video-pair">
          <ChoiceField
            label="Text position"
            value={style.textPosition}
            options={[
              { value: "top", label: "Top" },
              { value: "center", label: "Center" },
              { value: "bottom", label: "Bottom" },
            ]}
            onChange={(textPosition) => set({ textPosition })}
          />
          <ChoiceField
            label="Text entrance"
            value={style.textAnimation}
            options={[
              { value: "none", label: "None" },
              { value: "fade", label: "Fade" },
              { value: "rise", label: "Rise" },
            ]}
            onChange={(textAnimation) => set({ textAnimation })}
          />
        </div>
        <TextField
          label="Supporting text"
          value={subtitle}
          rows={2}
          onChange={(value) => edit({ subtitle: { ...scene.subtitle, [p.language]: value } })}
        />
        {style.layout === "device" && !card && (
          <ChoiceField
            label="Device frame"
            value={style.frame}
            options={DEVICE_FRAMES.map((f) => ({ value: f.id, label: f.name }))}
            onChange={(frame) => set({ frame })}
          />
        )}
        {!card && (
          <>
            <ChoiceField
              label="Media fit"
              value={style.fit}
              options={[
                { value: "contain", label: "Show whole image" },
                { value: "cover", label: "Fill area" },
              ]}
              onChange={(fit) => set({ fit })}
            />
            <RangeField label="Media size" value={style.scale} min={0.5} max={2} step={0.025} onChange={(scale) => set({ scale })} />
            <div className="tv-video-pair">
              <RangeField label="Horizontal position" value={style.x} min={-1} max={1} step={0.025} onChange={(x) => set({ x })} />
              <RangeField label="Vertical position" value={style.y} min={-1} max={1} step={0.025} onChange={(y) => set({ y })} />
            </div>
          </>
        )}
        {!restricted && (
          <div className="tv-video-actions">
            <Button size="sm" variant="secondary" onClick={() => p.onPick("logo")}>
              Choose a logo
            </Button>
            {scene.logoAssetId && (
              <Button size="sm" variant="secondary" onClick={() => edit({ logoAssetId: undefined })}>
                No logo
              </Button>
            )}
          </div>
        )}
      </div>
    </PanelSection>
  );
}
