// Starting the App Store's phone design while it has none: the App Store's own screenshots imported
// as an untouched design, or the Google Play phone design copied into the App Store's frames.
import { useMemo, useState } from "react";
import type { BackendClient } from "../backend/client";
import type { EditorAsset, TargetDesigns } from "../backend/storeRecords";
import { findTarget } from "../shared/design/targets";
import type { StoreBackend } from "../shared/stores/storeBackend";
import type { UiProject } from "../store/uiStore";
import type { ListingMessage } from "./ascListingConnection";
import { copyDesignInto, importableShots, importStoreShots } from "./designCopies";
import type { DesignServices } from "./designServices";

export interface AscPhoneDesignOptions {
  project: UiProject;
  design: DesignServices;
  backend: BackendClient;
  sb: StoreBackend;
  targetDesigns: readonly TargetDesigns[];
  assets: readonly EditorAsset[];
  /** The design's language, whose screenshots an import takes first. */
  primary: string;
  setMessage: (message: ListingMessage) => void;
  showError: (error: unknown) => void;
}

export function useAscPhoneDesign({ project, design, backend, sb, targetDesigns, assets, primary, setMessage, showError }: AscPhoneDesignOptions) {
  const projectId = project.id;
  const [importing, setImporting] = useState(false);
  const [copying, setCopying] = useState(false);

  // Importing the App Store's screenshots as the phone target's design.
  const phoneTarget =
    design.storeTargets("apple").find((t) => t.family === "phone" && (project.targets ?? []).includes(t.id)) ?? findTarget("iphone-69-portrait")!;
  const phoneDesigned = targetDesigns.some((d) => d.target === phoneTarget.id && d.designs.some((x) => x.artboards.length > 0));
  const importSource = useMemo(
    () => importableShots(assets, "asc", phoneTarget.slot, primary, phoneTarget.maxScreenshots),
    [assets, phoneTarget, primary],
  );

  const importScreenshots = async () => {
    setImporting(true);
    try {
      const count = await importStoreShots({
        client: backend,
        sb,
        projectId,
        primary,
        target: phoneTarget,
        shots: importSource,
        designName: `${phoneTarget.label} from App Store`,
      });
      setMessage({ tone: "success", text: `Imported ${count} screenshots from App Store. Edit them in the Screenshots tab.` });
    } catch (e) {
      showError(e);
    } finally {
      setImporting(false);
    }
  };

  // Copying the Google Play phone design into the App Store's frames.
  const playPhone = design.storeTargets("play").find((t) => t.family === "phone");
  const appleDesigned = targetDesigns.some((d) => findTarget(d.target)?.store === "apple" && d.designs.some((x) => x.artboards.length > 0));
  const playDesign = playPhone ? targetDesigns.find((d) => d.target === playPhone.id)?.designs.find((x) => x.artboards.length > 0) : undefined;
  const copySource = playPhone && playDesign && !appleDesigned ? playPhone.label : null;

  const copyPlayDesign = async () => {
    if (!playPhone || !playDesign) return;
    setCopying(true);
    try {
      const count = await copyDesignInto({ sb, projectId, design: playDesign, from: playPhone, to: phoneTarget });
      setMessage({ tone: "success", text: `Copied ${count} screens from ${playPhone.label}. Edit them in the Screenshots tab.` });
    } catch (e) {
      showError(e);
    } finally {
      setCopying(false);
    }
  };

  return { phoneDesigned, importSource, importing, importScreenshots, copySource, copying, copyPlayDesign };
}
