// The "Export video" dialog: languages, library copy, poster frame, and the running export.
import { Button, Checkbox, Dialog, ProgressMeter, Switch } from "../../kit";
import { videoLength, type CreativeVideoDocument } from "../videoDocument";
import type { VideoStore } from "./editorDocument";
import { languageName, NumberField } from "./fields";

const HINTS = {
  default: "Save an MP4 to your computer. Cloud storage is optional.",
  play: "Next: upload the MP4 to YouTube as public or unlisted, with embedding enabled and ads disabled. Add the YouTube link to your Google Play listing for each language. Exporting does not publish your video.",
};

export interface ExportDialogProps {
  store: VideoStore;
  film: CreativeVideoDocument;
  languages: readonly string[];
  chosen: readonly string[];
  library: boolean;
  playhead: number;
  busy: boolean;
  progress: number;
  jobRunning: boolean;
  onChosen(languages: string[]): void;
  onLibrary(on: boolean): void;
  onPoster(seconds: number): void;
  onExport(): void;
  onCancel(): void;
  onClose(): void;
}

export function ExportDialog(p: ExportDialogProps) {
  const total = videoLength(p.film);
  const posterMax = Math.max(0, total - 1 / 30);
  const toggle = (language: string, on: boolean) =>
    p.onChosen(p.languages.filter((l) => (l === language ? on : p.chosen.includes(l))));
  return (
    <Dialog
      title="Export video"
      onClose={p.onClose}
      dismissable={!p.busy}
      closeOnBackdrop={!p.busy}
      footer={
        <>
          <Button variant="secondary" disabled={p.busy && !p.jobRunning} onClick={p.busy ? p.onCancel : p.onClose}>
            Cancel
          </Button>
          <Button disabled={p.busy || p.chosen.length === 0} onClick={p.onExport}>
            Export video
          </Button>
        </>
      }
    >
      <p>
        {p.film.width} × {p.film.height} · {total.toFixed(1)} s · MP4
      </p>
      <Switch showLabel label="Also save to Talvoy library" checked={p.library} onChange={p.onLibrary} disabled={p.busy} />
      <fieldset style={{ border: 0, padding: 0 }}>
        <legend>Export languages</legend>
        {p.languages.map((language) => (
          <Checkbox
            key={language}
            label={languageName(language)}
            checked={p.chosen.includes(language)}
            disabled={p.busy}
            onChange={(on) => toggle(language, on)}
          />
        ))}
      </fieldset>
      {p.store === "apple" && (
        <div>
          <NumberField label="Poster frame (seconds)" value={p.film.posterTime} min={0} max={posterMax} step={0.1} onCommit={p.onPoster} />
          <Button size="sm" variant="secondary" disabled={p.busy} onClick={() => p.onPoster(Math.min(p.playhead, posterMax))}>
            Use current frame as poster
          </Button>
        </div>
      )}
      <p>{p.store === "play" ? HINTS.play : HINTS.default}</p>
      {p.busy && <ProgressMeter share={p.progress} label="Export progress" />}
    </Dialog>
  );
}
