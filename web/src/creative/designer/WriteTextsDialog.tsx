// "Write texts": headline and subtitle suggestions for the screenshots from the hosted backend's
// AI, edited here and then put into the artboards or onto the shelf.
import { useState } from "react";
import { Button, confirmDialog, Dialog, Field, SegmentedControl, Select, Switch, TextArea } from "../../kit";

export const COPY_PRESETS: readonly { label: string; text: string }[] = [
  { label: "Benefit-first", text: "Lead every headline with the outcome the user gets, never the feature name. Use plain verbs, keep it concrete, and make each screen answer a different question the user is asking." },
  { label: "Premium & minimal", text: "Write in a calm, confident, premium voice. Short noun phrases over sentences, no exclamation marks, no hype words like 'amazing' or 'revolutionary'. Restraint reads as quality." },
  { label: "Punchy & bold", text: "Two to four words per headline, high energy, strong verbs first. Every line should feel like a statement you could put on a poster. No filler words, no articles where they can be dropped." },
  { label: "Warm & conversational", text: "Talk to one person, like a friend explaining the app over coffee. Use 'you' and 'your', contractions, and everyday words. Warm and human, never corporate or salesy." },
  { label: "Problem → solution", text: "Open on the frustration the user knows well, then resolve it in the next screens. Name the pain in the early headlines and let the later ones deliver the relief, so the set reads as one arc." },
  { label: "Precise & technical", text: "Write for an informed audience that wants specifics. Name what the app actually does, prefer exact terms over vague adjectives, and skip marketing language entirely." },
  { label: "Playful & fun", text: "Keep it light and a little cheeky. Wordplay is welcome, as long as the meaning stays obvious at a glance. Never sacrifice clarity for a joke." },
  { label: "Keyword-driven", text: "Work the project's core search keywords into the headlines naturally, prioritising the terms people actually type into the store. Keep the phrasing readable, never a keyword list." },
];

export const HEADLINE_LENGTHS = { short: 30, medium: 45, long: 80 } as const;
export type HeadlineLength = keyof typeof HEADLINE_LENGTHS;

/** The instructions after choosing a preset: appended after a blank line, or filling an empty field. */
export function withPreset(instructions: string, preset: string): string {
  return instructions.trim() === "" ? preset : `${instructions}\n\n${preset}`;
}

export interface CopyRequest {
  instructions: string;
  headlineMaxChars: number;
  subtitles: boolean;
  readScreenshots: boolean;
}

export interface CopySuggestions {
  headlines: string[];
  subtitles?: string[];
}

export interface WriteTextsDialogProps {
  generate: (request: CopyRequest) => Promise<CopySuggestions>;
  /** Puts the suggestions into the artboards (replace) or onto the shelf. */
  apply: (suggestions: CopySuggestions, replace: boolean) => void;
  onClose: () => void;
}

function SwitchWithHint({ label, hint, checked, onChange }: { label: string; hint: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <div style={{ display: "flex", gap: 8, alignItems: "flex-start" }}>
      <Switch label={label} checked={checked} onChange={onChange} />
      <span>
        <span aria-hidden="true">{label}</span>
        <br />
        <small>{hint}</small>
      </span>
    </div>
  );
}

export function WriteTextsDialog({ generate, apply, onClose }: WriteTextsDialogProps) {
  const [instructions, setInstructions] = useState("");
  const [length, setLength] = useState<HeadlineLength>("short");
  const [subtitles, setSubtitles] = useState(true);
  const [readScreenshots, setReadScreenshots] = useState(false);
  const [replace, setReplace] = useState(false);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<CopySuggestions | null>(null);

  const close = async () => {
    if (running) return;
    if (instructions.trim() !== "" || result) {
      const discard = await confirmDialog({ title: "Discard changes", confirmLabel: "Discard", destructive: true });
      if (!discard) return;
    }
    onClose();
  };
  const run = async () => {
    setRunning(true);
    setError(null);
    try {
      setResult(await generate({ instructions: instructions.trim(), headlineMaxChars: HEADLINE_LENGTHS[length], subtitles, readScreenshots }));
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setRunning(false);
    }
  };
  const edit = (key: "headlines" | "subtitles", i: number, text: string) =>
    setResult((r) => (r ? { ...r, [key]: (r[key] ?? []).map((t, j) => (j === i ? text : t)) } : r));

  const action = result ? (
    <Button
      onClick={() => {
        apply(result, replace);
        onClose();
      }}
    >
      {replace ? "Apply" : "Add to canvas"}
    </Button>
  ) : (
    <Button loading={running} onClick={() => void run()}>
      {error ? "Try again" : "Generate"}
    </Button>
  );

  return (
    <Dialog title="Generate copy" dismissable={!running} closeOnBackdrop={false} onClose={() => void close()} footer={action}>
      {result ? (
        <ol style={{ display: "flex", flexDirection: "column", gap: 8 }}>
          {result.headlines.map((headline, i) => (
            <li key={i}>
              <input aria-label={`Headline for screenshot ${i + 1}`} value={headline} onChange={(e) => edit("headlines", i, e.target.value)} />
              {result.subtitles?.[i] !== undefined && (
                <input aria-label={`Subtitle for screenshot ${i + 1}`} value={result.subtitles[i]} onChange={(e) => edit("subtitles", i, e.target.value)} />
              )}
            </li>
          ))}
        </ol>
      ) : (
        <div style={{ display: "flex", flexDirection: "column", gap: 12 }}>
          <Field label="Instructions">
            <TextArea value={instructions} placeholder="Optional, e.g. concise and benefit-focused" onChange={(e) => setInstructions(e.target.value)} />
          </Field>
          <Select
            aria-label="Presets"
            value=""
            onChange={(e) => {
              const preset = COPY_PRESETS.find((p) => p.label === e.target.value);
              if (preset) setInstructions((text) => withPreset(text, preset.text));
            }}
          >
            <option value="">Presets</option>
            {COPY_PRESETS.map((p) => (
              <option key={p.label} value={p.label}>
                {p.label}
              </option>
            ))}
          </Select>
          <SegmentedControl
            size="sm"
            ariaLabel="Headline length"
            value={length}
            onChange={setLength}
            options={[
              { value: "short", label: "Short", description: "Up to 30 characters" },
              { value: "medium", label: "Medium", description: "Up to 45 characters" },
              { value: "long", label: "Long", description: "Up to 80 characters" },
            ]}
          />
          <SwitchWithHint label="Subtitles" hint="A short line under each headline." checked={subtitles} onChange={setSubtitles} />
          <SwitchWithHint label="Read screenshots" hint="Writes each headline for its own screen. Slower." checked={readScreenshots} onChange={setReadScreenshots} />
          <SwitchWithHint label="Replace text in screenshots" hint="When off, the copy is added to the canvas for you to drag in." checked={replace} onChange={setReplace} />
        </div>
      )}
      {error && <p role="alert">{error}</p>}
    </Dialog>
  );
}
