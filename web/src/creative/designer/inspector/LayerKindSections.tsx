// Inspector sections of the less common layer kinds: the screenshot of a mockup, effects,
// particles and shaders.
import { useEffect, useState } from "react";
import { Button, ColorField, Select, Switch, TextArea } from "../../../kit";
import { EFFECT_KINDS, type ElementOf } from "../../../shared/design/schema";
import { PARTICLE_RECIPES } from "../../particleRecipes";
import { SHADER_RECIPES } from "../../shaderRecipes";
import { shaderHost } from "../../shaderHost";
import { recipeName, type ParticleRecipeKey, type ShaderRecipeKey } from "../elementTools";
import type { EditorAsset } from "../panels/assetRules";
import { recordingLabel, type ProjectRecording } from "../panels/projectRecordings";
import { Choice, FlipButtons, Num, Row, Section } from "./controls";
import { toggledKey } from "./model";
import type { SectionProps } from "./ElementSections";

const stripExtension = (name: string) => name.replace(/\.[^.]+$/, "");

export function ScreenshotSection({ element, screenshots, onAssign, onOpenAssets }: { element: ElementOf<"deviceFrame"> | ElementOf<"scene3d">; screenshots: readonly EditorAsset[]; onAssign: (assetId: string) => void; onOpenAssets: () => void }) {
  const current = element.type === "deviceFrame" ? element.screenshotAssetId : element.scene.screenshotAssetId;
  return (
    <Section
      title="Screenshot"
      actions={
        <Button size="sm" variant="ghost" onClick={onOpenAssets}>
          Manage screenshots
        </Button>
      }
    >
      {screenshots.length === 0 ? (
        <Button size="sm" variant="secondary" onClick={onOpenAssets}>
          Upload
        </Button>
      ) : (
        <div style={{ display: "grid", gridTemplateColumns: "repeat(4, 1fr)", gap: 4 }}>
          {screenshots.map((shot) => {
            const name = stripExtension(shot.fileName ?? "") || "Untitled";
            return (
              <button
                key={shot.assetId}
                type="button"
                title={name}
                aria-label={name}
                aria-pressed={shot.assetId === current}
                onClick={() => onAssign(shot.assetId)}
                style={{ padding: 2, border: shot.assetId === current ? "2px solid #fb9f21" : "1px solid #e2e8f0", borderRadius: 4, background: "white" }}
              >
                {shot.thumbnailUrl || shot.url ? <img src={shot.thumbnailUrl ?? shot.url} alt="" style={{ width: "100%", height: 44, objectFit: "contain" }} /> : name}
              </button>
            );
          })}
        </div>
      )}
    </Section>
  );
}

export function EffectSection({ element, onChange, onEnd }: SectionProps<ElementOf<"effect">>) {
  const set = (patch: Partial<ElementOf<"effect">>, group?: string) => onChange({ ...element, ...patch }, group);
  return (
    <Section title="Effect">
      <Select aria-label="Effect" value={element.effect} onChange={(e) => set({ effect: e.target.value as ElementOf<"effect">["effect"] })}>
        {EFFECT_KINDS.map((kind) => (
          <option key={kind} value={kind}>
            {recipeName(kind)}
          </option>
        ))}
      </Select>
      <ColorField label="Effect color" value={element.color} onChange={(color, g) => set({ color }, g)} onEnd={onEnd} />
      <Row>
        <Num label="Amount" value={element.density} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ density: v }, g)} onEnd={onEnd} />
        <Num label="Speed" value={element.speed} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ speed: v }, g)} onEnd={onEnd} />
        <Num label="Size" value={element.size} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ size: v }, g)} onEnd={onEnd} />
      </Row>
    </Section>
  );
}

const SPRITES = ["circle", "soft", "glow", "square", "star", "spark", "line", "flake", "leaf", "maple"] as const;
const BLENDS = [
  ["normal", "Normal"],
  ["screen", "Screen"],
  ["add", "Add"],
] as const;

export function ParticlesSection({ element, onChange, onEnd }: SectionProps<ElementOf<"particles">>) {
  type P = ElementOf<"particles">;
  const set = (patch: Partial<P>, group?: string) => onChange({ ...element, ...patch }, group);
  const pair = (key: "size" | "speed" | "lifetime", fallback: [number, number], factor: number, max: number, labels: [string, string]) => {
    const value = element[key] ?? fallback;
    return labels.map((label, i) => (
      <Num key={label} label={label} value={value[i]!} factor={factor} min={0} max={max} onChange={(v, g) => set({ [key]: (i === 0 ? [v, value[1]] : [value[0], v]) as [number, number] }, g)} onEnd={onEnd} />
    ));
  };
  const population = element.population !== undefined;
  return (
    <Section title="Particles" hint="Every emitter setting is open to assistants over MCP; these are the main ones.">
      <Button size="sm" variant="secondary" onClick={() => set({ seed: Math.floor(Math.random() * 1_000_000) })}>
        New random pattern
      </Button>
      <Select
        aria-label="Start from…"
        value=""
        onChange={(e) => {
          const recipe = PARTICLE_RECIPES[e.target.value as ParticleRecipeKey];
          if (!recipe) return;
          const kept = { id: element.id, name: element.name, type: element.type, transform: element.transform, locked: element.locked, hidden: element.hidden, seed: element.seed };
          onChange({ ...recipe.settings, ...kept } as P);
        }}
      >
        <option value="">Start from…</option>
        {(Object.keys(PARTICLE_RECIPES) as ParticleRecipeKey[]).map((key) => (
          <option key={key} value={key}>
            {recipeName(key)}
          </option>
        ))}
      </Select>
      <label style={{ display: "flex", gap: 6, alignItems: "center", fontSize: 12 }}>
        <Switch label="Loop with the video" checked={Boolean(element.loop)} onChange={(on) => set({ loop: on ? true : undefined })} />
        Loop with the video
      </label>
      <Row>
        <Select aria-label="Sprite" value={element.sprite} onChange={(e) => set({ sprite: e.target.value as P["sprite"] })}>
          {SPRITES.map((s) => (
            <option key={s} value={s}>
              {recipeName(s)}
            </option>
          ))}
        </Select>
        <Choice label="Blend" value={element.blend ?? "normal"} options={BLENDS} onChange={(blend) => set({ blend })} />
      </Row>
      <ColorField label="Particle color" value={element.colors?.[0] ?? "#ffffff"} onChange={(c, g) => set({ colors: [c, ...(element.colors ?? []).slice(1)] }, g)} onEnd={onEnd} />
      <Row>
        {population ? (
          <Num label="Count" value={element.population!} min={0} max={3000} onChange={(v, g) => set({ population: Math.round(v) }, g)} onEnd={onEnd} />
        ) : (
          <Num label="Per s" value={element.rate ?? 0} min={0} max={2000} step={0.5} precision={1} onChange={(v, g) => set({ rate: v }, g)} onEnd={onEnd} />
        )}
        <Num label="Steer" hint="How quickly particles follow wind and speed" value={element.steering ?? 0} min={0} max={50} onChange={(v, g) => set({ steering: v }, g)} onEnd={onEnd} />
        {pair("size", [0.004, 0.01], 1000, 5000, ["Size min", "max"])}
        {pair("speed", [0.05, 0.1], 100, 5000, ["Speed min", "max"])}
        {!population && pair("lifetime", [3, 6], 1, 600, ["Life min", "max"])}
        <Num label="Dir" hint="Degrees; 90 is down" value={element.direction ?? 90} min={-360} max={360} suffix="°" onChange={(v, g) => set({ direction: v }, g)} onEnd={onEnd} />
        <Num label="Spread" value={element.spread ?? 0} min={0} max={360} suffix="°" onChange={(v, g) => set({ spread: v }, g)} onEnd={onEnd} />
        <Num label="Wind" value={element.wind?.x ?? 0} factor={100} precision={1} min={-5000} max={5000} onChange={(v, g) => set({ wind: { ...element.wind, x: v, y: element.wind?.y ?? 0 } }, g)} onEnd={onEnd} />
        <Num label="Spin" value={element.spin?.[1] ?? 0} min={0} max={3600} suffix="°" onChange={(v, g) => set({ spin: [-v, v] }, g)} onEnd={onEnd} />
        <Num label="Flip" hint="Turns over per second, like a leaf" value={element.tumble ?? 0} min={0} max={20} onChange={(v, g) => set({ tumble: v }, g)} onEnd={onEnd} />
        <Num label="Trail" value={element.trail ?? 0} min={0} max={5} step={0.01} precision={2} suffix="s" onChange={(v, g) => set({ trail: v }, g)} onEnd={onEnd} />
      </Row>
    </Section>
  );
}

export function ShaderSection({ element, onChange, onEnd }: SectionProps<ElementOf<"shader">>) {
  const [code, setCode] = useState(element.code);
  useEffect(() => setCode(element.code), [element.code]);
  let error: string | undefined;
  try {
    error = code === element.code ? undefined : shaderHost().check(code, element.uniforms ?? {});
  } catch (e) {
    error = e instanceof Error ? e.message : String(e);
  }
  const uniforms = element.uniforms ?? {};
  const setUniform = (name: string, value: number | string, group?: string) => onChange({ ...element, uniforms: { ...uniforms, [name]: value } }, group);
  return (
    <Section title="Shader" hint="GLSL like on Shadertoy: write mainImage(out vec4 fragColor, in vec2 fragCoord). iTime, iResolution and your settings below are there for you.">
      <Select
        aria-label="Start from…"
        value=""
        onChange={(e) => {
          const recipe = SHADER_RECIPES[e.target.value as ShaderRecipeKey];
          if (recipe) onChange({ ...element, code: recipe.code, uniforms: structuredClone(recipe.uniforms) as ElementOf<"shader">["uniforms"] });
        }}
      >
        <option value="">Start from…</option>
        {(Object.keys(SHADER_RECIPES) as ShaderRecipeKey[]).map((key) => (
          <option key={key} value={key}>
            {recipeName(key)}
          </option>
        ))}
      </Select>
      <TextArea
        aria-label="Shader code"
        rows={14}
        spellCheck={false}
        value={code}
        style={{ fontFamily: "monospace", fontSize: 11 }}
        onChange={(e) => setCode(e.target.value)}
        onBlur={() => {
          // Code that does not compile is never committed.
          if (code !== element.code && !error) onChange({ ...element, code });
        }}
      />
      {error ? (
        <p role="alert" style={{ color: "#dc2626", fontSize: 12, margin: 0, whiteSpace: "pre-wrap" }}>
          {error}
        </p>
      ) : (
        code !== element.code && <p style={{ fontSize: 12, margin: 0 }}>Applies when you leave the code.</p>
      )}
      {Object.entries(uniforms).map(([name, value]) =>
        typeof value === "number" ? (
          <Num key={name} label={name} value={value} min={-1000} max={1000} step={0.01} precision={2} onChange={(v, g) => setUniform(name, v, g)} onEnd={onEnd} />
        ) : typeof value === "string" ? (
          <ColorField key={name} label={name} value={value} onChange={(c, g) => setUniform(name, c, g)} onEnd={onEnd} />
        ) : (
          <p key={name} title="Vectors are set by assistants or in the code." style={{ fontSize: 12, margin: 0 }}>
            {`${name} = [${value.join(", ")}]`}
          </p>
        ),
      )}
    </Section>
  );
}

function RecordingSelect({ value, recordings, empty, onChange }: { value: string | undefined; recordings: readonly ProjectRecording[]; empty: string; onChange: (id: string | undefined) => void }) {
  const known = value === undefined || recordings.some((r) => r._id === value);
  return (
    <Select aria-label="Recording" value={value ?? ""} onChange={(e) => onChange(e.target.value || undefined)}>
      <option value="">{empty}</option>
      {!known && <option value={value}>Current recording</option>}
      {recordings.map((r) => (
        <option key={r._id} value={r._id}>
          {recordingLabel(r)}
        </option>
      ))}
    </Select>
  );
}

export function ScreenRecordingSection({ element, recordings, onChange }: SectionProps<ElementOf<"deviceFrame">> & { recordings: readonly ProjectRecording[] }) {
  return (
    <Section title="Screen recording" hint="Plays on the screen while the artboard animates.">
      <RecordingSelect
        value={element.screenVideoAssetId}
        recordings={recordings}
        empty="None"
        onChange={(id) => {
          const next = { ...element };
          if (id) next.screenVideoAssetId = id;
          else delete next.screenVideoAssetId;
          onChange(next);
        }}
      />
    </Section>
  );
}

const VIDEO_FITS = [
  ["cover", "Fill"],
  ["contain", "Fit"],
  ["fill", "Stretch"],
] as const;

export function VideoSection({ element, recordings, onChange, onEnd }: SectionProps<ElementOf<"video">> & { recordings: readonly ProjectRecording[] }) {
  type V = ElementOf<"video">;
  const set = (patch: Partial<V>, group?: string) => onChange({ ...element, ...patch }, group);
  return (
    <Section title="Video">
      <RecordingSelect value={element.assetId || undefined} recordings={recordings} empty="Choose" onChange={(id) => id && set({ assetId: id })} />
      <Choice label="Fit" value={element.fit} options={VIDEO_FITS} onChange={(fit) => set({ fit })} />
      <Row>
        <Num label="Radius" value={element.cornerRadius} min={0} max={2000} onChange={(v, g) => set({ cornerRadius: v }, g)} onEnd={onEnd} />
        <Num label="Skip" hint="Seconds skipped at the start" value={element.trimStart ?? 0} min={0} max={600} step={0.1} precision={1} suffix="s" onChange={(v, g) => set({ trimStart: v }, g)} onEnd={onEnd} />
      </Row>
      <FlipButtons flipX={Boolean(element.flipX)} flipY={Boolean(element.flipY)} onToggle={(key) => onChange(toggledKey(element, key))} />
      <label style={{ display: "flex", gap: 6, alignItems: "center", fontSize: 12 }}>
        <Switch label="Loop" checked={Boolean(element.loop)} onChange={(on) => set({ loop: on })} />
        Loop
      </label>
    </Section>
  );
}
