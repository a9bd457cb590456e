// What header, search and feature-graphic designs give the stores: animated banners saved per
// language or uploaded and placed on the app's App Store page, still art placed there too, and
// the Google Play feature graphic.
import { useEffect, useMemo, useState } from "react";
import type { BackendClient } from "../../backend/client";
import { publishDesign, submitForReview } from "../../shared/sync/syncSource";
import { failureMessage } from "../../errors/failure";
import { storageFunctions } from "../../shared/stores/storeBackend";
import { renderStill, type UrlLookup } from "../artboardRenderer";
import { artboardInLanguage } from "../document";
import { saveStoreGraphic } from "../imageExport";
import { isAppleCreativeTarget, isFeatureGraphicTarget } from "../../shared/design/targets";
import { hasNativeBridge } from "../../native/bridge";
import type { UiProject } from "../../store/uiStore";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import { ANIMATE_FIRST, bannerFilm, bannerPurpose, bannerSequence, CONNECT_APP_STORE, type BannerPurpose } from "./bannerExport";
import type { DesignerSession } from "./session";
import { NOTICE_MS } from "./lifecycle";

const PLACEMENT: Record<BannerPurpose, { type: string; notice: string }> = {
  header: { type: "PRODUCT_PAGE_HEADER_ASSET", notice: "Set as your App Store header" },
  search: { type: "APP_STORE_SEARCH_RESULTS_ASSET", notice: "Set for App Store search results" },
};

export interface BannerNotice {
  title: string;
  text?: string;
  progress?: number;
  /** A placement that can be sent to App Review from the notice. */
  review?: () => Promise<void>;
  /** Stays until dismissed; other finished notices close after 6 s. */
  sticky?: boolean;
}

export interface StoreOutput {
  entries: { label: string; run: () => void }[];
  notice: BannerNotice | null;
  dismiss: () => void;
}

export function useStoreOutput(args: {
  backend: BackendClient;
  session: DesignerSession;
  project: UiProject;
  document: DesignDocument | null;
  artboard: Artboard | undefined;
  onShelf: boolean;
  locale: string;
  urls: UrlLookup;
  motionMode: boolean;
}): StoreOutput {
  const { backend, session, project, document, artboard, onShelf, locale, urls, motionMode } = args;
  const sequence = useMemo(() => bannerSequence(backend, project.id, hasNativeBridge), [backend, project.id]);
  useEffect(() => () => void sequence.dispose(), [sequence]);
  const [notice, setNotice] = useState<BannerNotice | null>(null);
  useEffect(() => {
    if (!notice || notice.sticky || notice.progress !== undefined || notice.title === "Uploading to Apple…") return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  const languages = [...new Set([document?.locale ?? locale, ...(project.locales ?? [])])];

  const place = async (purpose: BannerPurpose, saved: { assetId: string; fileName: string; checksum: string }, size: { width: number; height: number }, video: boolean) => {
    const { ascAppId: appId, ascVersionId: versionId } = project;
    if (!appId || !versionId) throw new Error(CONNECT_APP_STORE);
    setNotice({ title: "Uploading to Apple…" });
    const url = await backend.query<string | null>("assets:getUrl", { assetId: saved.assetId });
    if (!url) throw new Error("Re-export this material before uploading.");
    const placed = await publishDesign({ projectId: project.id, appId, versionId, locale, placementType: PLACEMENT[purpose].type, url, ...saved, ...size, video });
    setNotice({
      title: PLACEMENT[purpose].notice,
      text: "Apple reviews it before it shows.",
      sticky: true,
      review: async () => {
        try {
          await submitForReview(placed.credentialId, appId, { type: placed.asset.type!, id: placed.asset.id! });
          setNotice({ title: "Submitted for review. Apple has not approved it yet.", sticky: true });
        } catch (error) {
          session.set({ error: failureMessage(error) });
        }
      },
    });
  };

  const run = async (chosen: string[], upload: boolean) => {
    if (session.view.busy || onShelf || !document) return;
    if (!artboard?.motion) return session.set({ error: ANIMATE_FIRST });
    if (upload && (!project.ascAppId || !project.ascVersionId)) return session.set({ error: CONNECT_APP_STORE });
    session.set({ busy: "export", error: null });
    setNotice(null);
    const purpose = bannerPurpose(document.target);
    try {
      const film = bannerFilm(artboard, document.target, purpose);
      const done = await sequence.exportVideo({
        film,
        baseName: `${project.name}-${artboard.name}`,
        languages: chosen,
        cloud: upload,
        cloudOnly: upload,
        onProgress: (progress) => setNotice({ title: `Rendering video… ${Math.round(progress * 100)}%`, progress }),
        ...(upload ? { onSaved: (saved) => place(purpose, saved, { width: film.width, height: film.height }, true) } : {}),
      });
      if (!done) setNotice(null);
      else if (!upload) setNotice({ title: "Video exported." });
    } catch (error) {
      console.error("Video export failed", error);
      setNotice(null);
      session.set({ error: failureMessage(error) });
    } finally {
      session.set({ busy: null });
    }
  };

  /** Renders the current artboard, stores it as the target's asset, then places or keeps it. */
  const publishStill = async () => {
    if (session.view.busy || onShelf || !document || !artboard) return;
    const apple = isAppleCreativeTarget(document.target);
    if (apple && (!project.ascAppId || !project.ascVersionId)) return session.set({ error: CONNECT_APP_STORE });
    session.set({ busy: "export", error: null });
    setNotice(null);
    try {
      const client = { ...storageFunctions(backend), register: (a: Record<string, unknown>) => backend.mutation<string>("assets:register", a) };
      const saved = await saveStoreGraphic(client, { projectId: project.id, target: document.target, locale, artboard }, (a) =>
        renderStill(artboardInLanguage(a, locale, document.locale), urls, { opaque: true }),
      );
      if (apple) await place(bannerPurpose(document.target), saved, { width: artboard.width, height: artboard.height }, false);
      else setNotice({ title: `Saved as the Google Play feature graphic for ${locale}` });
    } catch (error) {
      setNotice(null);
      session.set({ error: failureMessage(error) });
    } finally {
      session.set({ busy: null });
    }
  };

  const target = document?.target ?? "";
  let entries: StoreOutput["entries"] = [];
  if (motionMode) {
    entries = [
      { label: `Export video (${locale})`, run: () => void run([locale], false) },
      ...(languages.length > 1 ? [{ label: "Export video in all languages", run: () => void run(languages, false) }] : []),
      { label: "Upload to Apple", run: () => void run([locale], true) },
    ];
  } else if (isAppleCreativeTarget(target)) {
    entries = [{ label: "Upload to Apple", run: () => void publishStill() }];
  } else if (isFeatureGraphicTarget(target)) {
    entries = [{ label: "Use in Google Play", run: () => void publishStill() }];
  }
  return { entries, notice, dismiss: () => setNotice(null) };
}
