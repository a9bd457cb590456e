import { useId, useRef } from "react";
import { Button, Field, Spoken, TextInput } from "../../kit";

export interface AdTextListEditorProps {
  label: string;
  itemLabel: string;
  items: string[];
  maxLength: number;
  /** What is wrong with the list: shown under it, and the texts at fault point to it. */
  error?: string | undefined;
  onChange: (items: string[]) => void;
}

const MAX_ITEMS = 5;
const MIN_ITEMS = 2;

/** Two to five texts, each with its length counter. */
export function AdTextListEditor({ label, itemLabel, items, maxLength, error, onChange }: AdTextListEditorProps) {
  const errorId = useId();
  const ids = useRef<number[]>([]);
  const next = useRef(0);
  while (ids.current.length < items.length) ids.current.push(next.current++);
  if (ids.current.length > items.length) ids.current.length = items.length;
  const keys = items.map((t) => t.trim().toLowerCase());
  // The empty texts are at fault, or, when none is empty, those that repeat another.
  const atFault = (i: number) => error !== undefined && (keys.includes("") ? keys[i] === "" : keys.indexOf(keys[i]!) !== keys.lastIndexOf(keys[i]!));
  const remove = (index: number) => {
    ids.current.splice(index, 1);
    onChange(items.filter((_, i) => i !== index));
  };
  return (
    <Field
      label={label}
      hint="2 to 5 items."
      action={
        <Button size="sm" variant="ghost" disabled={items.length >= MAX_ITEMS} onClick={() => onChange([...items, ""])}>
          Add
          <Spoken>{itemLabel.toLowerCase()}</Spoken>
        </Button>
      }
    >
      <div className="mk-list" role="group" aria-label={label}>
        {items.map((item, i) => (
          <div className="mk-list-row" key={ids.current[i]}>
            <span className="mk-counter-field">
              <TextInput
                aria-label={`${itemLabel} ${i + 1}`}
                maxLength={maxLength}
                value={item}
                aria-invalid={atFault(i) || undefined}
                aria-describedby={atFault(i) ? errorId : undefined}
                onChange={(e) => onChange(items.map((t, j) => (j === i ? e.target.value : t)))}
              />
              <span className="mk-counter" aria-hidden="true">
                {item.length}/{maxLength}
              </span>
            </span>
            <Button size="sm" variant="ghost" disabled={items.length <= MIN_ITEMS} onClick={() => remove(i)} aria-label={`Remove ${itemLabel.toLowerCase()} ${i + 1}`}>
              Remove
            </Button>
          </div>
        ))}
      </div>
      {error && (
        <p id={errorId} className="tv-field-error">
          {error}
        </p>
      )}
    </Field>
  );
}
