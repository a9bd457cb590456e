// The new release's choice of bundle, track and rollout share, kept across status reads; after an
// upload, the bundle the upload added is chosen and confirmed.
import { useEffect, useRef, useState } from "react";
import type { PlayBundle, PlayReleaseStatus } from "../native/types";
import { defaultBundle, defaultPlayTrack, type PlayTrack } from "./releaseState";

export function usePlayBundleChoice(status: PlayReleaseStatus | null) {
  // After an upload the status is read again and the bundle it added is chosen and confirmed.
  const [uploaded, setUploaded] = useState<PlayBundle | null>(null);
  const knownBeforeUpload = useRef<ReadonlySet<number> | null>(null);
  const statusRef = useRef(status);
  statusRef.current = status;
  /** Notes the bundles known before an upload ended, so the next status tells the new one. */
  const expectUpload = () => {
    // Without a status read before, nothing tells the new bundle from the others.
    const before = statusRef.current;
    knownBeforeUpload.current = before ? new Set(before.bundles.map((b) => b.versionCode)) : null;
  };

  const [bundleCode, setBundleCode] = useState<number | null>(null);
  const [track, setTrack] = useState<PlayTrack>("internal");
  const [percent, setPercent] = useState(100);

  // A new status keeps the chosen bundle while it is still offered, else picks the default one;
  // the first status that shows a bundle an upload just added picks that one.
  useEffect(() => {
    if (!status) return;
    const known = knownBeforeUpload.current;
    const added = known ? status.bundles.find((b) => !known.has(b.versionCode)) : undefined;
    if (added) {
      knownBeforeUpload.current = null;
      setUploaded(added);
    }
    setBundleCode((kept) => {
      if (!added && kept !== null && status.bundles.some((b) => b.versionCode === kept))
        return kept;
      const chosen = added ?? defaultBundle(status);
      setTrack(defaultPlayTrack(chosen));
      setPercent(100);
      return chosen?.versionCode ?? null;
    });
  }, [status]);

  /** The user's choice of a bundle (by its version code's text), with its default track. */
  const chooseBundle = (value: string) => {
    const chosen =
      status?.bundles.find(
        (b) => String(b.versionCode) === value,
      ) ?? null;
    knownBeforeUpload.current = null;
    setBundleCode(chosen?.versionCode ?? null);
    setTrack(defaultPlayTrack(chosen));
    setPercent(100);
  };

  return { bundleCode, track, setTrack, percent, setPercent, uploaded, expectUpload, chooseBundle };
}
