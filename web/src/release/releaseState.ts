import { compareVersions, incrementVersion } from "../shared/ui/versionText";
import type {
  AppleBuild,
  AppleReleaseStatus,
  LocalBuild,
  PlayBundle as PlayStatusBundle,
  PlayRelease as PlayStatusRelease,
  PlayReleaseStatus as PlayStatus,
  PlayTrack as PlayStatusTrack,
} from "../native/types";

export type Tone = "slate" | "amber" | "blue" | "red" | "green";

export interface Badge {
  label: string;
  tone: Tone;
}

const PHASE_BADGES: Record<string, Badge> = {
  draft: { label: "Draft", tone: "slate" },
  waiting: { label: "Waiting for review", tone: "amber" },
  in_review: { label: "In review", tone: "blue" },
  rejected: { label: "Rejected", tone: "red" },
  pending_release: { label: "Approved", tone: "green" },
  releasing: { label: "Releasing", tone: "green" },
  live: { label: "Live", tone: "green" },
  blocked: { label: "Needs action", tone: "amber" },
  finished: { label: "Replaced", tone: "slate" },
  other: { label: "In App Store Connect", tone: "slate" },
};

export function phaseBadge(phase: string): Badge {
  return Object.hasOwn(PHASE_BADGES, phase) ? PHASE_BADGES[phase]! : PHASE_BADGES.other!;
}

/** The switcher's summary of the App Store side: the current version's phase, else "Live". */
export function releaseSummary(status: AppleReleaseStatus | null | undefined): Badge | null {
  if (!status) return null;
  if (status.current) return phaseBadge(status.current.phase);
  if (status.live) return phaseBadge("live");
  return null;
}

export function isEditablePhase(phase: string | undefined): boolean {
  return phase === "draft" || phase === "rejected";
}

export type BuildState = "ok" | "processing" | "invalid" | "expired" | "wrong_version";

export function buildState(build: AppleBuild, versionString?: string | null): BuildState {
  if (build.expired) return "expired";
  if (build.processingState === "PROCESSING") return "processing";
  if (build.processingState !== "VALID") return "invalid";
  if (versionString && build.versionString && build.versionString !== versionString) return "wrong_version";
  return "ok";
}

export const buildStateBadges: Record<Exclude<BuildState, "ok">, Badge & { reason: string }> = {
  processing: { label: "Processing", tone: "amber", reason: "Apple is still processing this build" },
  invalid: { label: "Invalid", tone: "red", reason: "Apple could not process this build" },
  expired: { label: "Expired", tone: "red", reason: "This build expired in TestFlight" },
  wrong_version: { label: "Other version", tone: "slate", reason: "This build belongs to another version" },
};

export function defaultBuildId(builds: AppleBuild[], attachedId: string | undefined, versionString: string | undefined): string | null {
  const ok = builds.filter((b) => buildState(b, versionString) === "ok");
  if (attachedId && ok.some((b) => b.id === attachedId)) return attachedId;
  return ok[0]?.id ?? null;
}

function versionStrings(status: AppleReleaseStatus): string[] {
  return [status.live?.versionString, status.current?.versionString].filter((v): v is string => Boolean(v));
}

/** The newest build when its version is above both the live and the current version. */
export function newerBuild(status: AppleReleaseStatus | null | undefined): AppleBuild | null {
  const newest = status?.newestBuild;
  if (!status || !newest?.versionString) return null;
  const above = versionStrings(status).every((v) => compareVersions(newest.versionString!, v) > 0);
  return above ? newest : null;
}

/** The version string the new-version dialog offers. */
export function suggestedVersion(status: AppleReleaseStatus | null | undefined): string {
  const known = status ? versionStrings(status) : [];
  const highest = known.reduce<string | null>((top, v) => (top === null || compareVersions(v, top) > 0 ? v : top), null);
  const newest = status?.newestBuild?.versionString;
  if (newest && (highest === null || compareVersions(newest, highest) > 0)) return newest;
  if (highest !== null) return incrementVersion(highest);
  return "1.0";
}

export function localBuildLabel(build: LocalBuild): string {
  return build.versionName && build.buildNumber ? `${build.versionName} (${build.buildNumber})` : build.fileName;
}

export function buildMatchesApp(build: LocalBuild, appId: string | undefined | null): boolean {
  return !build.appId || !appId || build.appId === appId;
}

/** The newest local build of this app that the store does not know yet. */
export function nextLocalBuild(builds: LocalBuild[], appId: string | undefined | null, known: ReadonlySet<string> | string[]): LocalBuild | null {
  const knownSet = known instanceof Set ? known : new Set(known);
  const sorted = [...builds].sort((a, b) => b.modifiedAt - a.modifiedAt);
  return sorted.find((b) => buildMatchesApp(b, appId) && (!b.buildNumber || !knownSet.has(b.buildNumber))) ?? null;
}

/** The Google Play track names as the views show them. */
export function playTrackLabel(track: string): string {
  switch (track) {
    case "production":
      return "Production";
    case "beta":
      return "Open testing";
    case "alpha":
      return "Closed testing";
    case "internal":
      return "Internal testing";
    default:
      return track;
  }
}

export type PlayTrack = "internal" | "alpha" | "beta" | "production";

export const playTrackOptions: { value: PlayTrack; label: string; description: string }[] = (
  [
    ["internal", "Internal"],
    ["alpha", "Closed"],
    ["beta", "Open"],
    ["production", "Production"],
  ] as const
).map(([value, label]) => ({ value, label, description: playTrackLabel(value) }));

const isStaged = (status: string) => status === "inProgress" || status === "halted";

/** The release a track shows: a staged one, else the live one, else a draft. */
export function shownRelease(track: PlayStatusTrack | undefined): PlayStatusRelease | null {
  const releases = track?.releases ?? [];
  return (
    releases.find((r) => isStaged(r.status)) ??
    releases.find((r) => r.status === "completed") ??
    releases.find((r) => r.status === "draft") ??
    null
  );
}

/** A draft on the track besides the release it shows (a bundle uploaded there waits so), or null. */
export function waitingDraft(track: PlayStatusTrack | undefined): PlayStatusRelease | null {
  const shown = shownRelease(track);
  return shown?.status === "draft" ? null : (track?.releases.find((r) => r.status === "draft") ?? null);
}

/** A share of users as a whole percentage; halves round upward (0.145 is 15, despite binary floats). */
const percentOf = (release: PlayStatusRelease) => Math.round(Math.round((release.userFraction ?? 0) * 1e6) / 1e4);

export function releaseBadge(release: PlayStatusRelease | null): Badge {
  if (!release) return { label: "Not used", tone: "slate" };
  switch (release.status) {
    case "inProgress":
      return { label: `${percentOf(release)}%`, tone: "blue" };
    case "halted":
      return { label: "Halted", tone: "red" };
    case "draft":
      return { label: "Draft", tone: "slate" };
    default:
      return { label: "Live", tone: "green" };
  }
}

/** "57 (1.4.0)" with the code 57 gives "1.4.0 (57)"; no name gives "Version code 57". */
export function bundleTitle(name: string | undefined, versionCode: number): string {
  const rest = (name ?? "").replace(String(versionCode), "").replaceAll("(", "").replaceAll(")", "").trim();
  return rest ? `${rest} (${versionCode})` : `Version code ${versionCode}`;
}

export function releaseDescription(release: PlayStatusRelease | null): string {
  if (!release) return "";
  if (release.versionCodes.length === 1) return bundleTitle(release.name, release.versionCodes[0]!);
  const codes = release.versionCodes.join(", ");
  return release.name ? `${release.name} (${codes})` : codes;
}

const productionTrack = (status: PlayStatus) => status.tracks.find((t) => t.track === "production");

/** The highest version code released (not drafted) on production; 0 when none is. */
export function productionTopCode(status: PlayStatus): number {
  const codes = (productionTrack(status)?.releases ?? []).filter((r) => r.status !== "draft").flatMap((r) => r.versionCodes);
  return codes.length > 0 ? Math.max(...codes) : 0;
}

/** The newest bundle above what production has; bundles come highest code first. */
export function defaultBundle(status: PlayStatus): PlayStatusBundle | null {
  const top = productionTopCode(status);
  return status.bundles.find((b) => b.versionCode > top) ?? null;
}

export function bundleMeta(bundle: PlayStatusBundle, topCode: number): string {
  if (bundle.tracks.length > 0) return `On ${bundle.tracks.map(playTrackLabel).join(", ")}`;
  return bundle.versionCode < topCode ? "Older than Production" : "Not released yet";
}

export const rolloutSteps: readonly number[] = [1, 5, 10, 20, 50, 100];

export function nextRolloutStep(release: PlayStatusRelease): number {
  const now = percentOf(release);
  return rolloutSteps.find((step) => step > now) ?? 100;
}

/** The track a new release of the bundle goes to by default. */
export function defaultPlayTrack(bundle: PlayStatusBundle | null): PlayTrack {
  return bundle && bundle.tracks.length > 0 ? "production" : "internal";
}
