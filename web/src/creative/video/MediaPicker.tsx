// The "Add scene" picker: project media by type and name, an existing design, and import.
import { Button, Dialog, FailedPanel, FileButton, Select, TextInput } from "../../kit";
import { findTarget } from "../../shared/design/targets";
import type { CreativeVideoDocument } from "../videoDocument";
import type { MediaItem } from "./editorDocument";
import { MEDIA_ACCEPT, pickerItemDisabled, pickerItems, type MediaFilter, type PickerRole } from "./mediaPicker";

export interface DesignedTargetEntry {
  designId: string;
  target: string;
}

export interface MediaPickerProps {
  role: PickerRole;
  film: CreativeVideoDocument;
  media: readonly MediaItem[];
  filter: MediaFilter;
  search: string;
  canLoadMore: boolean;
  designs: readonly DesignedTargetEntry[];
  busy: boolean;
  progress: number;
  error: string | null;
  onFilter(filter: MediaFilter): void;
  onSearch(text: string): void;
  onLoadMore(): void;
  onChoose(item: MediaItem): void;
  onImport(file: File): void;
  onDesign(designId: string): void;
  onClose(): void;
  /** A read of the picker's choices that failed, said in the picker. */
  failure?: { message: string; retry: () => void } | null;
}

const FILTERS: { value: MediaFilter; label: string }[] = [
  { value: "", label: "All media" },
  { value: "image", label: "Images" },
  { value: "video", label: "Recordings" },
  { value: "audio", label: "Audio" },
];

/** "Import media": a file chooser for the media kinds a video can use. */
export function ImportMediaButton({ onImport }: { onImport(file: File): void }) {
  return (
    <FileButton
      accept={MEDIA_ACCEPT}
      onChange={(e) => {
        const file = e.currentTarget.files?.[0];
        e.currentTarget.value = "";
        if (file) onImport(file);
      }}
    >
      Import media
    </FileButton>
  );
}

export const processingText = (progress: number) => `Processing ${Math.round(progress * 100)}%`;

export function MediaPicker(p: MediaPickerProps) {
  const items = pickerItems(p.media, p.role, p.search).filter((item) => filterAllows(p.filter, item));
  return (
    <Dialog
      title="Add scene"
      onClose={p.onClose}
      dismissable={!p.busy}
      size="lg"
      headerActions={<ImportMediaButton onImport={p.onImport} />}
    >
      <div style={{ display: "flex", gap: 12, flexWrap: "wrap", alignItems: "end" }}>
        <label>
          Media type{" "}
          <Select value={p.filter} onChange={(e) => p.onFilter(e.target.value as MediaFilter)}>
            {FILTERS.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </Select>
        </label>
        <label>
          Project media{" "}
          <TextInput type="search" placeholder="Find a file" value={p.search} onChange={(e) => p.onSearch(e.target.value)} />
        </label>
        <label>
          Use an existing design{" "}
          <Select value="" disabled={p.busy} onChange={(e) => e.target.value && p.onDesign(e.target.value)}>
            <option value="">Choose a design</option>
            {p.designs.map((d) => (
              <option key={d.designId} value={d.designId}>
                {findTarget(d.target)?.label ?? d.target}
              </option>
            ))}
          </Select>
        </label>
      </div>
      {p.failure && <FailedPanel title="Some of the project's media could not load" message={p.failure.message} onRetry={p.failure.retry} />}
      {items.length === 0 ? (
        <p>No matching media. Import a file to get started.</p>
      ) : (
        <ul aria-label="Project media" style={{ display: "grid", gridTemplateColumns: "repeat(auto-fill, minmax(120px, 1fr))", gap: 8, listStyle: "none", padding: 0 }}>
          {items.map((item) => (
            <li key={item._id}>
              <button
                type="button"
                {...(item.missing ? { "aria-label": `${item.fileName}: File unavailable` } : {})}
                disabled={pickerItemDisabled(item, p.role, p.film, p.busy)}
                onClick={() => p.onChoose(item)}
                style={{ width: "100%" }}
              >
                {item.kind !== "audio" && item.kind !== "video" && item.url && !item.missing ? (
                  <img src={item.url} alt="" crossOrigin="anonymous" style={{ width: "100%", height: 72, objectFit: "cover" }} />
                ) : null}
                <span style={{ display: "block" }}>{item.missing ? "File unavailable" : item.fileName}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {p.canLoadMore && (
        <Button size="sm" variant="secondary" onClick={p.onLoadMore}>
          Load more
        </Button>
      )}
      {p.busy && <p role="status">{processingText(p.progress)}</p>}
      {p.error && <p role="alert">{p.error}</p>}
    </Dialog>
  );
}

function filterAllows(filter: MediaFilter, item: MediaItem): boolean {
  if (filter === "") return true;
  if (filter === "image") return item.kind === "image" || item.kind === "screenshot" || item.kind === "render";
  return item.kind === filter;
}
