// The App Store video formats of the project's connection, read while the settings are open.
import { useEffect, useState } from "react";
import { client } from "../../native/client";
import { assetSpecifications } from "../../shared/sync/syncSource";
import type { VideoPurpose } from "../videoDocument";
import { appleVideoFormats, type AppleFormat } from "./videoSettings";

export type AppleFormatsLoader = (projectId: string, purpose: VideoPurpose) => Promise<AppleFormat[]>;

export async function appleFormatsOfProject(projectId: string, purpose: VideoPurpose): Promise<AppleFormat[]> {
  const credentialId = await client.getAscProjectCredential(projectId);
  if (!credentialId) throw new Error("No App Store Connect connection");
  return appleVideoFormats(await assetSpecifications(credentialId), purpose);
}

/** The formats: undefined while they load (or are not asked for), null when they could not be read. */
export function useAppleFormats(load: AppleFormatsLoader, projectId: string, purpose: VideoPurpose, reading: boolean) {
  const [appleFormats, setAppleFormats] = useState<AppleFormat[] | null | undefined>(undefined);
  useEffect(() => {
    if (!reading) return;
    let current = true;
    load(projectId, purpose).then(
      (formats) => current && setAppleFormats(formats),
      () => current && setAppleFormats(null),
    );
    return () => {
      current = false;
    };
  }, [reading, projectId, purpose, load]);
  return appleFormats;
}
