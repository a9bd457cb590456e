// What the screenshots section offers to make for a project, and which mode it shows.
import type { ArtPlacement, ScreenshotsMode } from "../../shared/design/rememberedModes";
import { belongsToStore, DESIGN_TARGETS, findTarget } from "../../shared/design/targets";
import { STUDIO_TEXTS } from "../texts";

export interface ModeGroup {
  label: string;
  options: { value: ScreenshotsMode; label: string }[];
}

/** The project's targets; none listed counts as every phone and tablet target. */
function projectTargets(targets: readonly string[] | undefined): string[] {
  if (targets && targets.length > 0) return [...targets];
  return DESIGN_TARGETS.filter((t) => t.family === "phone" || t.family === "tablet").map((t) => t.id);
}

const inStore = (ids: readonly string[], store: "apple" | "play") =>
  ids.some((id) => {
    const target = findTarget(id);
    return target !== undefined && belongsToStore(target, store);
  });

/** The picker's groups in order, each with when the project's targets offer it. */
const GROUPS: readonly (ModeGroup & { offered: (ids: readonly string[]) => boolean })[] = [
  { label: "Marketing", offered: () => true, options: [{ value: "ad-videos", label: "Ad videos" }] },
  {
    label: STUDIO_TEXTS.appStore,
    offered: (ids) => inStore(ids, "apple"),
    options: [
      { value: "screenshots", label: STUDIO_TEXTS.appleScreenshots },
      { value: "header", label: STUDIO_TEXTS.appleHeader },
      { value: "search", label: STUDIO_TEXTS.appleSearch },
      { value: "videos", label: STUDIO_TEXTS.appleVideos },
    ],
  },
  {
    label: STUDIO_TEXTS.googlePlay,
    offered: (ids) => inStore(ids, "play"),
    options: [
      { value: "play-screenshots", label: STUDIO_TEXTS.playScreenshots },
      { value: "feature-graphic", label: STUDIO_TEXTS.playGraphic },
      { value: "play-videos", label: STUDIO_TEXTS.playVideos },
    ],
  },
  { label: STUDIO_TEXTS.otherMedia, offered: (ids) => ids.includes("mac-16-10"), options: [{ value: "installer", label: STUDIO_TEXTS.installer }] },
];

export function modeGroups(targets: readonly string[] | undefined): ModeGroup[] {
  const ids = projectTargets(targets);
  return GROUPS.filter((g) => g.offered(ids)).map(({ label, options }) => ({ label, options }));
}

export interface ModeInputs {
  targets: readonly string[] | undefined;
  /** The target of a pending screenshot request for this project. */
  requestedTarget?: string | undefined;
  held?: ScreenshotsMode | undefined;
  remembered: ScreenshotsMode;
}

/** The mode a request for a target asks for. */
export const modeForTarget = (targetId: string): ScreenshotsMode =>
  findTarget(targetId)?.store === "play" ? "play-screenshots" : "screenshots";

export function shownMode({
  targets,
  requestedTarget,
  held,
  remembered,
}: ModeInputs): ScreenshotsMode {
  const wanted = requestedTarget
    ? modeForTarget(requestedTarget)
    : (held ?? remembered);
  const offered = modeGroups(targets).flatMap((g) =>
    g.options.map((o) => o.value),
  );
  if (offered.includes(wanted)) return wanted;
  return offered[0] ?? "screenshots";
}

/**
 * Where editing a video's design scene leads: the image designer of its App Store placement, the
 * feature graphic, or (any other target) the screenshots of that device.
 */
export function designEditStep(targetId: string): { mode: ScreenshotsMode; imageFor?: ArtPlacement } | { openDevice: string } {
  if (targetId === "apple-header") return { mode: "header", imageFor: "header" };
  if (targetId === "apple-search") return { mode: "search", imageFor: "search" };
  if (targetId === "play-feature-graphic") return { mode: "feature-graphic" };
  return { openDevice: targetId };
}
