// The "Video settings" dialog: name, size or format, and music.
import { Button, Dialog, Select, TextInput } from "../../kit";
import type { CreativeVideoDocument } from "../videoDocument";
import type { MediaItem, VideoStore } from "./editorDocument";
import { NumberField, PercentSlider } from "./fields";
import { ImportMediaButton, processingText } from "./MediaPicker";
import { DEFAULT_MUSIC } from "./mediaPicker";
import { AD_FORMATS, appleFormatLabel, PLAY_RESOLUTIONS, type AppleFormat } from "./videoSettings";

export const APPLE_FORMATS_FAILED = "Apple formats could not be loaded. Check the connection in Main Page.";
const PLAY_HINT =
  "Show your app in use. Export a video up to 30 seconds, upload it to YouTube, then add its link to your Google Play listing.";

export interface VideoSettingsDialogProps {
  store: VideoStore;
  film: CreativeVideoDocument;
  name: string;
  media: readonly MediaItem[];
  /** App Store formats: undefined while loading, null when they could not be loaded. */
  appleFormats: readonly AppleFormat[] | null | undefined;
  busy: boolean;
  progress: number;
  error: string | null;
  onRename(name: string): void;
  onCommit(doc: CreativeVideoDocument): void;
  onFormatCopy(size: { width: number; height: number }): void;
  onChooseMusic(): void;
  onImport(file: File): void;
  onClose(): void;
}

const sizeKey = (w: number, h: number) => `${w}x${h}`;

export function VideoSettingsDialog(p: VideoSettingsDialogProps) {
  const { film } = p;
  const resize = (width: number, height: number) => p.onCommit({ ...film, width, height });
  const audio = p.media.filter((m) => m.kind === "audio");
  const usable = (m: MediaItem) => !!m.url && !m.missing;
  return (
    <Dialog
      title="Video settings"
      onClose={p.onClose}
      dismissable={!p.busy}
      footer={
        <Button onClick={p.onClose} disabled={p.busy}>
          Done
        </Button>
      }
    >
      <label style={{ display: "block" }}>
        Name <TextInput value={p.name} maxLength={120} onChange={(e) => p.onRename(e.target.value)} />
      </label>
      {p.store === "play" && (
        <div>
          <Select
            aria-label="Resolution"
            value={sizeKey(film.width, film.height)}
            onChange={(e) => {
              const r = PLAY_RESOLUTIONS.find((o) => sizeKey(o.width, o.height) === e.target.value);
              if (r) resize(r.width, r.height);
            }}
          >
            {PLAY_RESOLUTIONS.map((r) => (
              <option key={r.label} value={sizeKey(r.width, r.height)}>
                {r.label}
              </option>
            ))}
          </Select>
          <p>{PLAY_HINT}</p>
        </div>
      )}
      {p.store === "apple" && <AppleFormatField {...p} onResize={resize} />}
      {p.store === "ads" && (
        <div>
          <Select
            aria-label="Create format copy"
            value=""
            onChange={(e) => {
              const f = AD_FORMATS.find((o) => o.label === e.target.value);
              if (f) p.onFormatCopy(f);
            }}
          >
            <option value="">Format</option>
            {AD_FORMATS.map((f) => (
              <option key={f.label} value={f.label}>
                {f.label}
              </option>
            ))}
          </Select>
          <p>Creates a separate version and keeps this video unchanged.</p>
        </div>
      )}
      <h3>Music</h3>
      <Button size="sm" variant="secondary" onClick={p.onChooseMusic}>
        Choose music
      </Button>
      <ImportMediaButton onImport={p.onImport} />
      <Select
        aria-label="Music"
        value={film.music?.assetId ?? ""}
        onChange={(e) =>
          p.onCommit({
            ...film,
            music: e.target.value ? { assetId: e.target.value, ...DEFAULT_MUSIC } : null,
          })
        }
      >
        <option value="">No music</option>
        {audio.map((m) => (
          <option key={m._id} value={m._id} disabled={!usable(m)}>
            {m.fileName}
          </option>
        ))}
      </Select>
      {film.music && (
        <div>
          <PercentSlider
            label="Volume"
            value={film.music.volume}
            onChange={(volume) => p.onCommit({ ...film, music: { ...film.music!, volume } })}
          />
          <NumberField
            label="Fade in"
            value={film.music.fadeIn}
            min={0}
            max={5}
            step={0.1}
            onCommit={(fadeIn) => p.onCommit({ ...film, music: { ...film.music!, fadeIn } })}
          />
          <NumberField
            label="Fade out"
            value={film.music.fadeOut}
            min={0}
            max={5}
            step={0.1}
            onCommit={(fadeOut) => p.onCommit({ ...film, music: { ...film.music!, fadeOut } })}
          />
        </div>
      )}
      {p.busy && <p role="status">{processingText(p.progress)}</p>}
      {p.error && <p role="alert">{p.error}</p>}
    </Dialog>
  );
}

function AppleFormatField(
  p: VideoSettingsDialogProps & {
    onResize(width: number, height: number): void;
  },
) {
  const { film } = p;
  const formats = p.appleFormats ?? [];
  const selected = formats.find((f) => f.width === film.width && f.height === film.height);
  const evenSize = (n: number) => Math.round(n / 2) * 2;
  return (
    <div>
      <Select
        aria-label="Apple video format"
        value={selected?.specId ?? ""}
        onChange={(e) => {
          const f = formats.find((o) => o.specId === e.target.value);
          if (f) p.onResize(f.width, f.height);
        }}
      >
        <option value="">Custom size</option>
        {formats.map((f) => (
          <option key={f.specId} value={f.specId}>
            {appleFormatLabel(f, formats)}
          </option>
        ))}
      </Select>
      {p.appleFormats === null && <p role="alert">{APPLE_FORMATS_FAILED}</p>}
      <NumberField label="Width" value={film.width} min={320} max={6000} step={2} onCommit={(w) => p.onResize(evenSize(w), film.height)} />
      <NumberField label="Height" value={film.height} min={320} max={6000} step={2} onCommit={(h) => p.onResize(film.width, evenSize(h))} />
    </div>
  );
}
