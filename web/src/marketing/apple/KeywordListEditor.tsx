import { useRef } from "react";
import { Button, Select, TextInput } from "../../kit";
import { MAX_KEYWORDS, type DialogKeyword } from "./appleAds";

export interface KeywordListEditorProps {
  label: string;
  keywords: DialogKeyword[];
  withBids: boolean;
  currency: string;
  onChange: (keywords: DialogKeyword[]) => void;
}

/** Rows of keywords; each row keeps its identity while rows above it are removed. */
export function KeywordListEditor({ label, keywords, withBids, currency, onChange }: KeywordListEditorProps) {
  const ids = useRef<number[]>([]);
  const next = useRef(0);
  while (ids.current.length < keywords.length) ids.current.push(next.current++);
  if (ids.current.length > keywords.length) ids.current.length = keywords.length;

  const update = (index: number, patch: Partial<DialogKeyword>) => onChange(keywords.map((k, i) => (i === index ? { ...k, ...patch } : k)));
  const remove = (index: number) => {
    ids.current.splice(index, 1);
    onChange(keywords.filter((_, i) => i !== index));
  };
  const add = () => onChange([...keywords, { text: "", matchType: "BROAD", bid: "", status: "ACTIVE" }]);

  return (
    <div className="mk-list" role="group" aria-label={label}>
      {keywords.length === 0 && <p className="mk-muted">No keywords</p>}
      {keywords.map((k, i) => (
        <div className="mk-list-row" key={ids.current[i]}>
          <TextInput aria-label={`${label} ${i + 1}`} placeholder="Keyword" maxLength={80} value={k.text} onChange={(e) => update(i, { text: e.target.value })} />
          <Select aria-label="Match type" selectSize="sm" value={k.matchType} onChange={(e) => update(i, { matchType: e.target.value === "EXACT" ? "EXACT" : "BROAD" })}>
            <option value="BROAD">Broad</option>
            <option value="EXACT">Exact</option>
          </Select>
          {withBids && (
            <TextInput
              aria-label={`Bid ${i + 1}`}
              type="number"
              min={0.01}
              step={0.01}
              placeholder={`Bid ${currency}`}
              value={k.bid}
              onChange={(e) => update(i, { bid: e.target.value })}
              style={{ maxWidth: 110 }}
            />
          )}
          <Button size="sm" variant="ghost" onClick={() => remove(i)}>
            Remove
          </Button>
        </div>
      ))}
      <div>
        <Button size="sm" variant="secondary" disabled={keywords.length >= MAX_KEYWORDS} onClick={add}>
          Add
        </Button>
      </div>
    </div>
  );
}
