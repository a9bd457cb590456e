// "Start with a template": style, media and texts in three steps, then a first video.
import { useState } from "react";
import { Button, Dialog, OptionCards, SegmentedControl, TextInput } from "../../kit";
import type { CreativeVideoDocument } from "../videoDocument";
import { NEW_VIDEO_NAME, type MediaItem, type VideoStore } from "./editorDocument";
import { ImportMediaButton, processingText } from "./MediaPicker";
import { buildTemplate, templateLengthsAdjusted, toggleTemplateItem, type TemplateStyle } from "./templates";
import { AD_FORMATS } from "./videoSettings";

const STYLES: { value: TemplateStyle; title: string; text: string }[] = [
  { value: "intro", title: "Introduce your app", text: "A clear opening, your app in action and a simple invitation." },
  { value: "benefits", title: "Three key benefits", text: "Give each benefit its own moment." },
  { value: "demo", title: "Show one feature", text: "Keep the focus on one useful thing your app does." },
];
const TITLES = ["1. Choose your style", "2. Add your app", "3. Make it yours"];

export interface TemplateWizardProps {
  store: VideoStore;
  film: CreativeVideoDocument;
  name: string;
  language: string;
  media: readonly MediaItem[];
  canLoadMore: boolean;
  busy: boolean;
  progress: number;
  error: string | null;
  onLoadMore(): void;
  onImport(file: File): void;
  onCreate(doc: CreativeVideoDocument, firstSceneId: string): void;
  onClose(): void;
}

export function TemplateWizard(p: TemplateWizardProps) {
  const [step, setStep] = useState(0);
  const [style, setStyle] = useState<TemplateStyle>("intro");
  const [format, setFormat] = useState<string>(AD_FORMATS[0].label);
  const [length, setLength] = useState<15 | 30>(15);
  const [chosen, setChosen] = useState<string[]>([]);
  const [headline, setHeadline] = useState(p.name === NEW_VIDEO_NAME ? "" : p.name.slice(0, 100));
  const [invitation, setInvitation] = useState("");
  const [failure, setFailure] = useState<string | null>(null);

  const offered = p.media.filter((m) => m.kind !== "audio");
  const items = chosen.map((id) => p.media.find((m) => m._id === id)).filter((m): m is MediaItem => !!m);
  const create = () => {
    const size = p.store === "ads" ? AD_FORMATS.find((f) => f.label === format) : undefined;
    const built = buildTemplate(
      p.film,
      { style, length, items, headline, invitation, language: p.language, ...(size ? { size: { width: size.width, height: size.height } } : {}) },
      () => crypto.randomUUID(),
    );
    if (!built.ok) return setFailure(built.message);
    p.onCreate(built.document, built.document.scenes[0]!.id);
  };

  return (
    <Dialog
      title={TITLES[step]}
      onClose={p.onClose}
      dismissable={!p.busy}
      size="lg"
      footer={
        <>
          <Button variant="secondary" disabled={p.busy} onClick={() => (step === 0 ? p.onClose() : setStep(step - 1))}>
            {step === 0 ? "Start from scratch" : "Back"}
          </Button>
          {step < 2 ? (
            <Button disabled={p.busy || (step === 1 && chosen.length === 0)} onClick={() => setStep(step + 1)}>
              Continue
            </Button>
          ) : (
            <Button disabled={p.busy} onClick={create}>
              Create video
            </Button>
          )}
        </>
      }
    >
      {step === 0 && (
        <>
          <OptionCards
            ariaLabel="Style"
            value={style}
            onChange={(v) => {
              setStyle(v);
              if (v === "demo") setChosen((c) => c.slice(-1));
            }}
            options={STYLES.map((s) => ({
              value: s.value,
              label: (
                <span>
                  <strong>{s.title}</strong>
                  <br />
                  {s.text}
                </span>
              ),
            }))}
          />
          {p.store === "ads" && (
            <SegmentedControl ariaLabel="Format" value={format} onChange={setFormat} options={AD_FORMATS.map((f) => ({ value: f.label, label: f.label }))} />
          )}
          <SegmentedControl
            ariaLabel="Length"
            value={String(length)}
            onChange={(v) => setLength(v === "30" ? 30 : 15)}
            options={[
              { value: "15", label: "15 s" },
              { value: "30", label: "30 s" },
            ]}
          />
        </>
      )}
      {step === 1 && (
        <>
          <p>Choose media in the order you want it to appear.</p>
          <ImportMediaButton onImport={p.onImport} />
          <ul aria-label="Media" style={{ display: "grid", gridTemplateColumns: "repeat(auto-fill, minmax(120px, 1fr))", gap: 8, listStyle: "none", padding: 0 }}>
            {offered.map((item) => {
              const place = chosen.indexOf(item._id);
              return (
                <li key={item._id}>
                  <button
                    type="button"
                    aria-pressed={place >= 0}
                    disabled={p.busy || !!item.missing || !item.url}
                    onClick={() => setChosen(toggleTemplateItem(chosen, item._id, style))}
                  >
                    {place >= 0 && <strong>{place + 1} </strong>}
                    {item.fileName}
                  </button>
                </li>
              );
            })}
          </ul>
          {p.canLoadMore && (
            <Button size="sm" variant="secondary" onClick={p.onLoadMore}>
              Load more
            </Button>
          )}
          <p>{chosen.length} selected</p>
        </>
      )}
      {step === 2 && (
        <>
          <label style={{ display: "block" }}>
            Opening headline <TextInput value={headline} maxLength={100} onChange={(e) => setHeadline(e.target.value)} />
          </label>
          <label style={{ display: "block" }}>
            Final invitation <TextInput value={invitation} maxLength={100} placeholder="Try it today" onChange={(e) => setInvitation(e.target.value)} />
          </label>
          {templateLengthsAdjusted({ length, items, style }) && <p>Scene lengths were adjusted to fit your recordings.</p>}
          <p>You can edit every scene and ask AI for text in the editor.</p>
        </>
      )}
      {p.busy && <p role="status">{processingText(p.progress)}</p>}
      {(failure ?? p.error) && <p role="alert">{failure ?? p.error}</p>}
    </Dialog>
  );
}
