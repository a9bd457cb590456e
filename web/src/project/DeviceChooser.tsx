import { Button, IconButton } from "../kit/Button";
import { Tooltip } from "../kit/Tooltip";
import { STORE_DEVICE_TARGET_IDS, STORE_GROUPS, findTarget, storeDevicesOf, storeGroupOf, type DesignTarget, type StoreGroup } from "../shared/design/targets";

const STORE_DEVICES: DesignTarget[] = STORE_DEVICE_TARGET_IDS.map((id) => findTarget(id)!);

export function devicesOfGroup(group: StoreGroup): DesignTarget[] {
  return STORE_DEVICES.filter((t) => storeGroupOf(t) === group);
}

/** Only store device ids, in the catalogue's order. */
export const normalizeDevices = (ids: readonly string[]): string[] => storeDevicesOf(ids);

/** The list after choosing or clearing a whole store group. */
export function toggleGroup(value: readonly string[], group: StoreGroup): string[] {
  const ids = devicesOfGroup(group).map((t) => t.id);
  const all = ids.every((id) => value.includes(id));
  return normalizeDevices(all ? value.filter((id) => !ids.includes(id)) : [...value, ...ids]);
}

export const KEPT_DESIGN_TIP =
  "Design kept: off for this app, so it is hidden in the editor and never published. Tick it to use it again.";

export interface DeviceChooserProps {
  value: readonly string[];
  onChange: (ids: string[]) => void;
  designed?: readonly string[];
  onDeleteDesign?: (target: DesignTarget) => void;
  disabled?: boolean;
}

/** Three columns of store devices with a checkbox each; every change is normalised. */
export function DeviceChooser({ value, onChange, designed = [], onDeleteDesign, disabled }: DeviceChooserProps) {
  const toggle = (id: string, on: boolean) =>
    onChange(normalizeDevices(on ? [...value, id] : value.filter((v) => v !== id)));
  return (
    <div className="pj-devices">
      {STORE_GROUPS.map((group) => {
        const devices = devicesOfGroup(group.id);
        const all = devices.every((t) => value.includes(t.id));
        return (
          <div key={group.id} className="pj-device-group" role="group" aria-label={group.label}>
            <div className="pj-device-group-head">
              <span>{group.label}</span>
              <Button
                variant="ghost"
                size="sm"
                aria-label={`${all ? "Clear" : "All"} ${group.label} devices`}
                disabled={disabled}
                onClick={() => onChange(toggleGroup(value, group.id))}
              >
                {all ? "Clear" : "All"}
              </Button>
            </div>
            {devices.map((t) => {
              const chosen = value.includes(t.id);
              const hasDesign = designed.includes(t.id);
              return (
                <div key={t.id} className="pj-device-row">
                  <Tooltip label={`${t.width} × ${t.height}`}>
                    <label>
                      <input type="checkbox" checked={chosen} disabled={disabled} onChange={(e) => toggle(t.id, e.target.checked)} />
                      {t.label}
                    </label>
                  </Tooltip>
                  {hasDesign && (
                    <Tooltip label={chosen ? "Designed" : KEPT_DESIGN_TIP}>
                      <span className={chosen ? "pj-designed" : "pj-designed pj-designed-off"} tabIndex={0} aria-label={chosen ? "Designed" : "Design kept"}>
                        ●
                      </span>
                    </Tooltip>
                  )}
                  {hasDesign && onDeleteDesign && (
                    <IconButton label={`Delete ${t.label} design`} size="xs" disabled={disabled} onClick={() => onDeleteDesign(t)}>
                      ×
                    </IconButton>
                  )}
                </div>
              );
            })}
          </div>
        );
      })}
    </div>
  );
}
