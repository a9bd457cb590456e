// The Asset Library tab's project media that fit the chosen placement and device and Apple does not
// have yet, each to upload to Apple; importing a file adds to them.
import { Button } from "../kit/Button";
import { Field, TextInput } from "../kit/inputs";
import { Card } from "../kit/layout";
import type { Material } from "./useProjectMedia";

export interface ReadyToUploadCardProps {
  ready: Material[];
  busy: boolean;
  language: string;
  device: string;
  posterTime: string;
  setPosterTime: (posterTime: string) => void;
  importFile: (file: File) => Promise<void>;
  uploadMaterial: (material: Material) => Promise<void>;
}

export function ReadyToUploadCard({ ready, busy, language, device, posterTime, setPosterTime, importFile, uploadMaterial }: ReadyToUploadCardProps) {
  return (
    <Card className="cr-card">
      <div className="cr-row">
        <h3>Ready to upload</h3>
        <label className="tv-btn tv-btn-secondary tv-btn-sm">
          Import media
          <input
            type="file"
            className="u-sr-only"
            accept="image/png,image/jpeg,video/mp4,video/quicktime"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file) void importFile(file);
            }}
          />
        </label>
        <Field label="Poster frame (seconds)">
          <TextInput type="number" min={0} step={0.1} value={posterTime} onChange={(e) => setPosterTime(e.target.value)} />
        </Field>
      </div>
      <p className="cr-hint">Upload materials to Asset Library, then choose where to use them.</p>
      {ready.length > 0 ? (
        <ul className="cr-list" aria-label="Ready to upload">
          {ready.map((m) => (
            <li key={m._id ?? m.id ?? m.url} className="cr-row">
              {m.kind === "image" && m.url && <img className="cr-thumb" src={m.url} alt="" />}
              <span>
                {m.fileName} · {m.width} × {m.height} · {m.locale || language}
              </span>
              <Button variant="secondary" size="sm" disabled={busy || !device} onClick={() => void uploadMaterial(m)}>
                Upload to Apple
              </Button>
            </li>
          ))}
        </ul>
      ) : (
        <p className="cr-hint">No materials fit this placement yet. Create a design or import a file in the required size.</p>
      )}
    </Card>
  );
}
