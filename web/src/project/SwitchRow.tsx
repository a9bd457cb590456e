import { Switch } from "../kit/controls";

/** A switch with its label shown beside it. */
export function SwitchRow({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: (checked: boolean) => void; disabled?: boolean }) {
  return (
    <div className="pj-row">
      <Switch label={label} checked={checked} onChange={onChange} disabled={disabled} />
      <span aria-hidden="true">{label}</span>
    </div>
  );
}
