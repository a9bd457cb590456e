// The preview devices the splash editor shows, remembered per project on this computer.
import { useEffect, useState } from "react";
import { appKey } from "../store/identity";
import { defaultPreviewDevices, PREVIEW_DEVICES, type PreviewDeviceId } from "./splashModel";

const devicesKey = (projectId: string | undefined) => appKey(`splash-devices:${projectId ?? "none"}`);

function readDevices(projectId: string, targets: readonly string[] | undefined): PreviewDeviceId[] {
  try {
    const raw = localStorage.getItem(devicesKey(projectId));
    const list = raw ? (JSON.parse(raw) as unknown) : null;
    if (Array.isArray(list)) return list.filter((d): d is PreviewDeviceId => PREVIEW_DEVICES.some((p) => p.id === d));
  } catch {
    // Unreadable: the project's default.
  }
  return defaultPreviewDevices(targets);
}

/** The shown devices and their setter; a change is remembered for the project. */
export function useRememberedDevices(projectId: string, targets: readonly string[] | undefined) {
  const [devices, setDevices] = useState<PreviewDeviceId[]>(() => readDevices(projectId, targets));
  useEffect(() => {
    try {
      localStorage.setItem(devicesKey(projectId), JSON.stringify(devices));
    } catch {
      // Remembering the choice is a convenience.
    }
  }, [devices, projectId]);
  return [devices, setDevices] as const;
}
