// The device choice of the designer's toolbar.
import { Select } from "../../kit";
import type { WorkspaceVariant } from "./targetChoice";
import { STORE_GROUPS, storeGroupOf, targetOrFallback } from "../../shared/design/targets";



/** The value of the choice that opens "Add device". */
export const ADD_DEVICE = "__add-device__";

/** The device choice: grouped by store family (not for splash), ending with "+ Add device…". */
export function DeviceSelect({ variant, offered, value, canAdd, onChange }: { variant: WorkspaceVariant; offered: string[]; value: string; canAdd: boolean; onChange: (id: string) => void }) {
  const option = (id: string) => {
    const t = targetOrFallback(id);
    return (
      <option key={id} value={id} title={`${t.width} × ${t.height}`}>
        {t.label}
      </option>
    );
  };
  const current = targetOrFallback(value);
  return (
    <Select aria-label="Device" title={`${current.width} × ${current.height}`} value={value} onChange={(e) => onChange(e.target.value)}>
      {variant === "splash"
        ? offered.map(option)
        : STORE_GROUPS.map((g) => {
            const ids = offered.filter((id) => storeGroupOf(targetOrFallback(id)) === g.id);
            return ids.length > 0 ? (
              <optgroup key={g.id} label={g.label}>
                {ids.map(option)}
              </optgroup>
            ) : null;
          })}
      {canAdd && <option value={ADD_DEVICE}>+ Add device…</option>}
    </Select>
  );
}

/**
 * Why the last device switch was refused, beside the select. The live region stays in the page while
 * empty so that a refusal is announced when it appears.
 */
export function SwitchRefusal({ text }: { text: string | null }) {
  return (
    <span role="status" className="u-text-red" style={{ fontSize: 12, lineHeight: 1.25, maxWidth: 260 }}>
      {text}
    </span>
  );
}
