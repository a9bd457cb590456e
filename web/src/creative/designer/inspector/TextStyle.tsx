// The text style editor: the text itself, type, colour, background and shadow. Changes go to the
// words selected on the canvas, else to the whole text.
import { useRef } from "react";
import { Button, ColorField, PreviewSelect, TextArea } from "../../../kit";
import { layerInLanguage, setTextInLanguage } from "../../document";
import { DESIGN_FONT_FAMILIES, fontStack } from "../../fonts";
import type { RichTextElement, TextRun } from "../../../shared/design/schema";
import { plainText, type StylePatch } from "../../textRuns";
import { FillEditor, Num, Row, Section, ShadowActions } from "./controls";
import { runAtStart, styleRangeOf, styleText, toggledKey, type TextSelection } from "./model";

export const WEIGHTS: [number, string][] = [
  [100, "Thin"],
  [200, "Extra light"],
  [300, "Light"],
  [400, "Regular"],
  [500, "Medium"],
  [600, "Semibold"],
  [700, "Bold"],
  [800, "Extra bold"],
  [900, "Black"],
];

const TEXT_SHADOW = { color: "#000000", blur: 18, offsetX: 0, offsetY: 10 };

export interface TextStyleProps {
  /** The texts a change is carried to; the last one's style is shown. */
  texts: RichTextElement[];
  locale: string;
  primaryLocale: string;
  selection: TextSelection | null;
  draft: string | null;
  /** Replaces the texts; `group` makes a gesture one undo step. */
  onChange: (next: RichTextElement[], group?: string) => void;
  onEnd: () => void;
  onClearSelection: () => void;
}

const category = (family: string) => fontStack(family).split(",").at(-1)!.trim();

export function TextStyleEditor({ texts, locale, primaryLocale, selection, draft, onChange, onEnd, onClearSelection }: TextStyleProps) {
  const shownText = texts.at(-1)!;
  const single = texts.length === 1;
  const primary = locale === primaryLocale;
  const range = styleRangeOf(shownText, single ? selection : null, primary);
  const run = runAtStart(shownText, range);
  const partial = single && range[1] - range[0] < [...plainText(shownText)].length && range[1] > range[0];
  const restyle = (patch: StylePatch, group?: string) =>
    onChange(texts.map((t) => styleText(t, single ? range : styleRangeOf(t, null, primary), patch)), group);
  const fontGroup = `font-${shownText.id}`;
  const weightGroup = `weight-${shownText.id}`;
  // The texts as they were before a font or weight preview began, for leaving or cancelling it.
  const beforePreview = useRef<RichTextElement[] | null>(null);
  const preview = (patch: StylePatch, group: string) => {
    beforePreview.current ??= texts;
    restyle(patch, group);
  };
  const restore = (group: string) => {
    if (beforePreview.current) onChange(beforePreview.current, group);
  };
  const endPreview = () => {
    beforePreview.current = null;
    onEnd();
  };
  const scope = single ? undefined : `Applies to all ${texts.length} texts.`;
  const currentText = draft ?? plainText(layerInLanguage(shownText, locale, primaryLocale));
  const chip = partial ? [...currentText].slice(range[0], range[1]).join("") : null;

  return (
    <>
      {single && (
        <Section title="Text" hint="Select words to style only them.">
          <TextArea
            aria-label="Text"
            value={currentText}
            rows={3}
            onChange={(e) => onChange([setTextInLanguage(shownText, locale, primaryLocale, e.target.value)], `text-${shownText.id}`)}
            onBlur={onEnd}
          />
          {chip !== null && (
            <Button size="sm" variant="secondary" title="Style all text" onClick={onClearSelection}>
              “{chip}”
            </Button>
          )}
        </Section>
      )}
      <Section title="Type" {...(scope ? { hint: scope } : {})}>
        <PreviewSelect
          ariaLabel="Font"
          value={run.fontFamily}
          options={DESIGN_FONT_FAMILIES.map((family) => ({ value: family, label: family, labelStyle: { fontFamily: fontStack(family) }, meta: category(family) }))}
          onPreview={(family) => preview({ fontFamily: family }, fontGroup)}
          onLeave={() => restore(fontGroup)}
          onCancel={() => {
            restore(fontGroup);
            endPreview();
          }}
          onChange={(family) => {
            restyle({ fontFamily: family }, fontGroup);
            endPreview();
          }}
        />
        <Row>
          <Num label="Size" hint="Font size" value={run.fontSize} min={8} max={500} onChange={(v, g) => restyle({ fontSize: v }, g)} onEnd={onEnd} />
          <Num label="Weight" hint="Font weight" value={run.fontWeight} min={100} max={900} scrubStep={5} onChange={(v, g) => restyle({ fontWeight: Math.round(v) }, g)} onEnd={onEnd} />
        </Row>
        <PreviewSelect
          ariaLabel="Font weight"
          value={String(run.fontWeight)}
          options={WEIGHTS.map(([value, label]) => ({ value: String(value), label, labelStyle: { fontWeight: value } }))}
          onPreview={(w) => preview({ fontWeight: Number(w) }, weightGroup)}
          onLeave={() => restore(weightGroup)}
          onCancel={() => {
            restore(weightGroup);
            endPreview();
          }}
          onChange={(w) => {
            restyle({ fontWeight: Number(w) }, weightGroup);
            endPreview();
          }}
        />
        <div style={{ display: "flex", gap: 4, flexWrap: "wrap" }}>
          <Button size="sm" variant="secondary" aria-pressed={run.fontWeight >= 700} onClick={() => restyle({ fontWeight: run.fontWeight >= 700 ? 400 : 700 })}>
            Bold
          </Button>
          <Button size="sm" variant="secondary" aria-pressed={run.italic} onClick={() => restyle({ italic: !run.italic })}>
            Italic
          </Button>
          <Button size="sm" variant="secondary" aria-pressed={run.underline} onClick={() => restyle({ underline: !run.underline })}>
            Underline
          </Button>
        </div>
        <div style={{ display: "flex", gap: 4 }}>
          {(["left", "center", "right"] as const).map((align) => (
            // "Align left text": the arrange section's "Align left" moves the element.
            <Button key={align} size="sm" variant="secondary" aria-label={`Align ${align} text`} aria-pressed={shownText.align === align} onClick={() => onChange(texts.map((t) => ({ ...t, align })))}>
              {`Align ${align}`}
            </Button>
          ))}
        </div>
        <Row>
          <Num label="Line" hint="Line height" value={shownText.lineHeight} min={0.5} max={3} step={0.05} precision={2} onChange={(v, g) => onChange(texts.map((t) => ({ ...t, lineHeight: v })), g)} onEnd={onEnd} />
          <Num label="Space" hint="Letter spacing" value={shownText.letterSpacing} min={-20} max={100} scrubStep={0.5} precision={1} onChange={(v, g) => onChange(texts.map((t) => ({ ...t, letterSpacing: v })), g)} onEnd={onEnd} />
        </Row>
      </Section>
      <Section title="Color" hint={scope ?? (partial ? "Applies to the selected words." : "Applies to all text.")}>
        <FillEditor label="Color" fill={run.fill} onChange={(fill, g) => restyle({ fill }, g)} onEnd={onEnd} />
      </Section>
      <Section title="Background" {...(scope ? { hint: scope } : {})}>
        {run.backgroundColor ? (
          <>
            <Button size="sm" variant="secondary" onClick={() => restyle({ backgroundColor: undefined })}>
              Remove background
            </Button>
            <ColorField label="Fill color" value={run.backgroundColor} onChange={(c, g) => restyle({ backgroundColor: c }, g)} onEnd={onEnd} />
          </>
        ) : (
          <Button size="sm" variant="secondary" onClick={() => restyle({ backgroundColor: "#3478f6" })}>
            Add background
          </Button>
        )}
      </Section>
      <TextShadow run={run} restyle={restyle} onEnd={onEnd} scope={scope} />
    </>
  );
}

function TextShadow({ run, restyle, onEnd, scope }: { run: TextRun; restyle: (patch: StylePatch, group?: string) => void; onEnd: () => void; scope: string | undefined }) {
  const hint = scope ? { hint: scope } : {};
  const shadow = run.shadow;
  if (!shadow) {
    return (
      <Section title="Shadow" {...hint}>
        <Button size="sm" variant="secondary" onClick={() => restyle({ shadow: { ...TEXT_SHADOW } })}>
          Add shadow
        </Button>
      </Section>
    );
  }
  const set = (patch: Partial<typeof shadow>, group?: string) => restyle({ shadow: { ...shadow, ...patch } }, group);
  return (
    <Section title="Shadow" {...hint}>
      <ShadowActions hidden={Boolean(shadow.hidden)} onToggle={() => restyle({ shadow: toggledKey(shadow, "hidden") })} onRemove={() => restyle({ shadow: undefined })} />
      <ColorField label="Shadow color" value={shadow.color} onChange={(c, g) => set({ color: c }, g)} onEnd={onEnd} />
      <Row>
        <Num label="Blur" value={shadow.blur} min={0} max={100} onChange={(v, g) => set({ blur: v }, g)} onEnd={onEnd} />
        <Num label="X" value={shadow.offsetX} min={-100} max={100} onChange={(v, g) => set({ offsetX: v }, g)} onEnd={onEnd} />
        <Num label="Y" value={shadow.offsetY} min={-100} max={100} onChange={(v, g) => set({ offsetY: v }, g)} onEnd={onEnd} />
      </Row>
    </Section>
  );
}
