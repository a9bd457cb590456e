// The designer's store preview: Google Play targets in the Google Play preview, App Store header
// and search art in an approximate App Store page.
import { useEffect, useMemo, useState } from "react";
import { GooglePlayPreviewDialog, type PlayImage, type PreviewRenderer } from "../../creatives/public";
import { ProjectIcon } from "../../shared/ui/ProjectIcon";
import { Dialog, SegmentedControl } from "../../kit";
import type { UiProject } from "../../store/uiStore";
import { renderStill, type UrlLookup } from "../artboardRenderer";
import { artboardInLanguage } from "../document";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import { renderPlacementPreview } from "../storePreview";
import { findTarget, isAppleCreativeTarget, isAppleCreativeVideoTarget, isFeatureGraphicTarget } from "../../shared/design/targets";

/** Whether the toolbar offers "Store preview" for a target. */
export function hasStorePreview(targetId: string): boolean {
  return isAppleCreativeTarget(targetId) || isAppleCreativeVideoTarget(targetId) || findTarget(targetId)?.store === "play";
}

/** The preview renderer over the open design: only its own target has artboards. */
export function designPreviewRenderer(document: DesignDocument, urls: UrlLookup): PreviewRenderer {
  const included = document.artboards.filter((a) => !a.excluded);
  return {
    artboards: (targetId) => (targetId === document.target ? included.map((a) => ({ width: a.width, height: a.height })) : null),
    render: (_targetId, index, locale, width, height) =>
      renderStill(artboardInLanguage(included[index]!, locale, document.locale), urls, { size: { width, height } }),
  };
}

export interface StorePreviewProps {
  project: UiProject;
  document: DesignDocument;
  artboard: Artboard;
  locale: string;
  urls: UrlLookup;
  designedTargets: string[];
  onError: (error: unknown) => void;
  onClose: () => void;
}

export function StorePreview(props: StorePreviewProps) {
  const { document, artboard, locale, urls, onError } = props;
  const placement = isFeatureGraphicTarget(document.target) || isAppleCreativeTarget(document.target) || isAppleCreativeVideoTarget(document.target);
  const [art, setArt] = useState<string | null>(null);
  useEffect(() => {
    if (!placement) return;
    let url: string | null = null;
    let live = true;
    renderPlacementPreview(artboard, locale, document.locale, urls).then(
      (blob) => {
        url = URL.createObjectURL(blob);
        if (live) setArt(url);
      },
      (error) => live && onError(error),
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [placement, artboard, locale, document.locale, urls, onError]);
  const renderer = useMemo(() => designPreviewRenderer(document, urls), [document, urls]);

  if (!placement || isFeatureGraphicTarget(document.target)) {
    if (placement && !art) return null;
    const images: PlayImage[] = art ? [{ locale, imageType: "featureGraphic", url: art, order: 0 }] : [];
    return (
      <GooglePlayPreviewDialog
        project={props.project}
        locale={locale}
        {...(placement ? {} : { designTargetId: document.target })}
        designedTargets={props.designedTargets}
        images={images}
        renderer={renderer}
        onClose={props.onClose}
      />
    );
  }
  return <AppStorePreviewDialog project={props.project} art={art} start={document.target.startsWith("apple-search") ? "search" : "header"} onClose={props.onClose} />;
}

function AppStorePreviewDialog({ project, art, start, onClose }: { project: UiProject; art: string | null; start: "header" | "search"; onClose: () => void }) {
  const [shown, setShown] = useState(start);
  return (
    <Dialog title="Approximate App Store preview" onClose={onClose}>
      <SegmentedControl
        size="sm"
        ariaLabel="Placement"
        value={shown}
        onChange={setShown}
        options={[
          { value: "header", label: "Headers" },
          { value: "search", label: "Search Results" },
        ]}
      />
      <div style={{ margin: "12px 0", display: "flex", flexDirection: "column", gap: 8 }}>
        {art && <img src={art} alt="Your artwork" style={{ width: "100%", aspectRatio: shown === "header" ? "21 / 9" : "3 / 2", objectFit: "cover", borderRadius: 12 }} />}
        <div style={{ display: "flex", alignItems: "center", gap: 12 }}>
          <ProjectIcon project={project} size={48} />
          <strong style={{ flex: 1 }}>{project.name}</strong>
          <span style={{ background: "#e5e7eb", borderRadius: 999, padding: "4px 16px", fontWeight: 600 }}>Get</span>
        </div>
      </div>
      <p>Approximate layout. Apple may crop this artwork differently across devices. Check the final preview in App Store Connect.</p>
    </Dialog>
  );
}
