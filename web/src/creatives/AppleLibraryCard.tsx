// The Asset Library tab's materials in App Store Connect, found by file name, archived ones when
// asked, each opening its details.
import { Checkbox } from "../kit/controls";
import { Field, TextInput } from "../kit/inputs";
import { Card } from "../kit/layout";
import type { Resource } from "../shared/sync/syncSource";
import { stateLabel, thumbnailUrl } from "./creativeLabels";
import { attr, text } from "./resourceFields";

export interface AppleLibraryCardProps {
  shownLibrary: Resource[];
  search: string;
  setSearch: (search: string) => void;
  showArchived: boolean;
  setShowArchived: (showArchived: boolean) => void;
  onOpen: (asset: Resource) => void;
}

export function AppleLibraryCard({ shownLibrary, search, setSearch, showArchived, setShowArchived, onOpen }: AppleLibraryCardProps) {
  return (
    <Card className="cr-card">
      <h3>In App Store Connect</h3>
      <div className="cr-row">
        <Field label="Find a file">
          <TextInput value={search} onChange={(e) => setSearch(e.target.value)} />
        </Field>
        <Checkbox label="Show archived" checked={showArchived} onChange={setShowArchived} />
      </div>
      {shownLibrary.length > 0 ? (
        <ul className="cr-list" aria-label="Asset Library">
          {shownLibrary.map((a) => {
            const thumb = thumbnailUrl(a);
            const state = stateLabel(attr(a, "state"));
            return (
              <li key={a.id} className="cr-row">
                <button type="button" className="cr-thumb-button" aria-label={`Open ${text(attr(a, "fileName"))}`} onClick={() => onOpen(a)}>
                  {thumb ? <img className="cr-thumb" src={thumb} alt="" /> : <span className="cr-thumb" />}
                </button>
                <span>{text(attr(a, "fileName"))}</span>
                <span className="cr-hint">{state.charAt(0).toUpperCase() + state.slice(1)}</span>
              </li>
            );
          })}
        </ul>
      ) : (
        <p className="cr-hint">No matching materials in App Store Connect.</p>
      )}
    </Card>
  );
}
