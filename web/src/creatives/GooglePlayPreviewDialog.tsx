import { useEffect, useMemo, useState } from "react";
import { DESIGN_TARGETS } from "../shared/design/targets";
import { failureMessage } from "../errors/failure";
import { ProjectIcon } from "../shared/ui/ProjectIcon";
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Field } from "../kit/inputs";
import { Select } from "../kit/Select";
import { Notice } from "../kit/status";
import type { UiProject } from "../store/uiStore";
import "./creatives.css";

export const PREVIEW_HEIGHT = 416;
export const PREVIEW_ARTBOARDS = 8;

const PLAY_TARGETS = DESIGN_TARGETS.filter((t) => t.store === "play" && t.slot !== "PLAY_FEATURE_GRAPHIC");

/** Draws a target's design for the preview; the designer binds it to the artboard renderer. */
export interface PreviewRenderer {
  /** The sizes of the design's artboards for a target, in order; null when the target has no design. */
  artboards(targetId: string): { width: number; height: number }[] | null;
  /** One artboard localised into a language, as a PNG of the given size. */
  render(targetId: string, index: number, locale: string, width: number, height: number): Promise<Blob>;
}

/** A listing image of the project as Google Play has or will have it. */
export interface PlayImage {
  locale: string;
  imageType: string;
  url: string;
  order: number;
}

export interface GooglePlayPreviewDialogProps {
  project: UiProject;
  locale: string;
  /** The design the preview was opened from. */
  designTargetId?: string;
  /** Targets that have designs. */
  designedTargets: string[];
  listing?: { title?: string; shortDescription?: string; video?: string } | null;
  images: PlayImage[];
  renderer: PreviewRenderer;
  onClose: () => void;
}

const HINTS: Record<string, string> = {
  "play-wear": "Wear OS screenshots must be square, at least 384 × 384, with no device frames or added marketing text.",
  "play-tv": "Android TV also requires a TV banner. Manage that banner in Google Play Console.",
};

/** Whether an address is a YouTube video page. */
function isYouTube(url: string | undefined): boolean {
  try {
    const host = new URL(url ?? "").hostname;
    return host === "youtu.be" || host === "youtube.com" || host.endsWith(".youtube.com");
  } catch {
    return false;
  }
}

/** The images of one type for a language, else for the primary language, in their order. */
function imagesFor(images: PlayImage[], type: string, locale: string, primary: string): PlayImage[] {
  const pick = (l: string) => images.filter((i) => i.imageType === type && i.locale === l).sort((a, b) => a.order - b.order);
  const own = pick(locale);
  return own.length ? own : pick(primary);
}

/** An approximate Google Play store page built from the current design and listing. */
export function GooglePlayPreviewDialog({ project, locale, designTargetId, designedTargets, listing, images, renderer, onClose }: GooglePlayPreviewDialogProps) {
  const offered = useMemo(() => {
    const listed = project.targets ?? [];
    if (listed.length === 0) return PLAY_TARGETS;
    return PLAY_TARGETS.filter((t) => listed.includes(t.id) || t.id === designTargetId || designedTargets.includes(t.id));
  }, [project.targets, designTargetId, designedTargets]);
  const [targetId, setTargetId] = useState(() => (designTargetId && offered.some((t) => t.id === designTargetId) ? designTargetId : (offered[0]?.id ?? "play-phone")));
  const [rendered, setRendered] = useState<{ state: "idle" | "rendering" | "done" | "failed"; urls: string[]; error?: string }>({ state: "idle", urls: [] });
  const [attempt, setAttempt] = useState(0);
  const primary = project.primaryLocale ?? locale;
  const target = PLAY_TARGETS.find((t) => t.id === targetId);
  const boards = renderer.artboards(targetId);

  useEffect(() => {
    const sizes = renderer.artboards(targetId);
    if (!sizes || sizes.length === 0) {
      setRendered({ state: "idle", urls: [] });
      return;
    }
    let live = true;
    let made: string[] = [];
    setRendered({ state: "rendering", urls: [] });
    Promise.all(
      sizes.slice(0, PREVIEW_ARTBOARDS).map((size, index) => {
        const width = Math.max(1, Math.round((PREVIEW_HEIGHT * size.width) / size.height));
        return renderer.render(targetId, index, locale, width, PREVIEW_HEIGHT);
      }),
    ).then(
      (blobs) => {
        made = blobs.map((b) => URL.createObjectURL(b));
        if (live) setRendered({ state: "done", urls: made });
        else made.forEach((u) => URL.revokeObjectURL(u));
      },
      (failure) => live && setRendered({ state: "failed", urls: [], error: failureMessage(failure) }),
    );
    return () => {
      live = false;
      made.forEach((u) => URL.revokeObjectURL(u));
    };
  }, [renderer, targetId, locale, attempt]);

  const featureGraphic = imagesFor(images, "featureGraphic", locale, primary)[0];
  const storeShots = target ? imagesFor(images, target.slot, locale, primary) : [];
  const video = listing?.video && isYouTube(listing.video) ? listing.video : null;

  let screenshots;
  if (boards && boards.length > 0) {
    if (rendered.state === "failed") {
      screenshots = (
        <Notice tone="error" action={<Button variant="secondary" size="sm" onClick={() => setAttempt((n) => n + 1)}>Try again</Button>}>
          Could not render the design. Check its source images and try again. {rendered.error}
        </Notice>
      );
    } else if (rendered.state !== "done") {
      screenshots = <p className="cr-hint">Rendering your latest design…</p>;
    } else {
      screenshots = rendered.urls.map((url, i) => <img key={url} src={url} alt={`Screenshot ${i + 1}`} height={PREVIEW_HEIGHT} />);
    }
  } else if (storeShots.length > 0) {
    screenshots = storeShots.map((s, i) => <img key={s.url} src={s.url} alt={`Screenshot ${i + 1}`} height={PREVIEW_HEIGHT} />);
  } else {
    screenshots = <p className="cr-hint">Add screenshots for this device to preview them here.</p>;
  }

  return (
    <Dialog size="xl" title="Google Play preview" onClose={onClose}>
      <Field label="Screenshots for" description={HINTS[targetId]}>
        <Select value={targetId} onChange={(e) => setTargetId(e.target.value)}>
          {offered.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </Select>
      </Field>
      <div className="cr-play-page">
        <div className="cr-play-head">
          <ProjectIcon project={project} size={64} />
          <div>
            <p className="cr-play-title">{listing?.title || project.name}</p>
            <div className="cr-play-install">Install</div>
          </div>
        </div>
        {featureGraphic && <img className="cr-play-feature" src={featureGraphic.url} alt="Feature graphic" />}
        {video && (
          <a href={video} target="_blank" rel="noreferrer">
            Watch on YouTube
          </a>
        )}
        <div className="cr-play-shots">{screenshots}</div>
        <h3>About this app</h3>
        <p>{listing?.shortDescription || "Add a short description in your Google Play listing."}</p>
      </div>
      <p className="cr-hint">Approximate preview of your current design and listing. Google Play may change the layout by device and placement. Nothing is published from this preview.</p>
    </Dialog>
  );
}
