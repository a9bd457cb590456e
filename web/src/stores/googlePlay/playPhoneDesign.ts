// Starting the Google Play phone design while it has none: Google Play's mirrored screenshots
// imported as an untouched design, or the App Store's phone design copied into its frames.
import { useState } from "react";
import type { BackendClient } from "../../backend/client";
import type { EditorAsset, TargetDesigns } from "../../backend/storeRecords";
import type { StoreBackend } from "../../shared/stores/storeBackend";
import { copyDesignInto, importableShots, importStoreShots } from "../designCopies";
import type { DesignServices } from "../designServices";
import type { Message } from "./playListingActivity";
import { playDisplayType } from "./playPull";

const counted = (n: number, noun: string) => `${n} ${noun}${n === 1 ? "" : "s"}`;

export interface PlayPhoneDesignOptions {
  projectId: string;
  design: DesignServices;
  backend: BackendClient;
  sb: StoreBackend;
  targetDesigns: readonly TargetDesigns[];
  assets: readonly EditorAsset[];
  /** The design's language, whose screenshots an import takes first. */
  source: string;
  setMessage: (message: Message) => void;
  showError: (error: unknown) => void;
}

export function usePlayPhoneDesign({ projectId, design, backend, sb, targetDesigns, assets, source, setMessage, showError }: PlayPhoneDesignOptions) {
  const [copyingFrom, setCopyingFrom] = useState<"import" | "copy" | null>(null);

  const playPhone = design.storeTargets("play").find((t) => t.family === "phone")!;
  const designsOf = (targetId: string) => targetDesigns.find((d) => d.target === targetId)?.designs.find((x) => x.artboards.length > 0);
  const playDesigned = design.storeTargets("play").some((t) => designsOf(t.id));
  const importSource = importableShots(assets, "play", playDisplayType(playPhone.slot), source, playPhone.maxScreenshots);
  const applePhone = design.storeTargets("apple").find((t) => t.family === "phone" && designsOf(t.id));
  const appleDesign = applePhone ? designsOf(applePhone.id) : undefined;

  const startPhoneDesign = async (how: "import" | "copy") => {
    if (playDesigned) return;
    setCopyingFrom(how);
    try {
      if (how === "import") {
        const count = await importStoreShots({
          client: backend,
          sb,
          projectId,
          primary: source,
          target: playPhone,
          shots: importSource,
          designName: `${playPhone.label} from Google Play`,
        });
        setMessage({ tone: "success", text: `Imported ${counted(count, "screenshot")} from Google Play. Edit them in the Screenshots tab.` });
      } else if (applePhone && appleDesign) {
        const count = await copyDesignInto({ sb, projectId, design: appleDesign, from: applePhone, to: playPhone });
        setMessage({ tone: "success", text: `Copied ${counted(count, "screen")} from ${applePhone.label}. Edit them in the Screenshots tab.` });
      }
    } catch (e) {
      showError(e);
    } finally {
      setCopyingFrom(null);
    }
  };

  return { playDesigned, importSource, applePhone, appleDesign, copyingFrom, startPhoneDesign };
}
