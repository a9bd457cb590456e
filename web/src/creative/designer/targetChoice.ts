// Which design targets a designer variant offers, which one it opens, and whether an open
// document belongs to it.
import {
  DESIGN_TARGETS,
  findTarget,
  isAppleCreativeTarget,
  isAppleCreativeVideoTarget,
  isFeatureGraphicTarget,
  isInstallerTarget,
  isSpecialTarget,
  isSplashTarget,
  type TargetStore,
} from "../../shared/design/targets";

export type WorkspaceVariant = "screenshots" | "splash" | "header" | "search" | "feature-graphic" | "installer";
export const FALLBACK_TARGET = "iphone-69-portrait";

/** The targets of a fixed-target variant, or null for the screenshots variant. */
export function fixedTargets(variant: WorkspaceVariant, motionMode = false): string[] | null {
  switch (variant) {
    case "splash":
      return DESIGN_TARGETS.filter((t) => isSplashTarget(t.id)).map((t) => t.id);
    case "header":
    case "search":
      return motionMode ? [`apple-${variant}-video`] : [`apple-${variant}`, "apple-universal"];
    case "feature-graphic":
      return ["play-feature-graphic"];
    case "installer":
      return ["mac-installer"];
    default:
      return null;
  }
}

export function offeredTargets(variant: WorkspaceVariant, projectTargets: readonly string[] | undefined, motionMode = false, storeFilter?: "apple" | "play"): string[] {
  const wanted = new Set(projectTargets ?? []);
  const screenshots = DESIGN_TARGETS.filter((t) => !isSpecialTarget(t.id));
  const ids =
    fixedTargets(variant, motionMode) ??
    (wanted.size > 0 ? screenshots.filter((t) => wanted.has(t.id)) : screenshots.filter((t) => t.family !== "desktop")).map((t) => t.id);
  if (!storeFilter) return ids;
  const store: TargetStore = storeFilter;
  return ids.filter((id) => findTarget(id)?.store === store);
}

export function defaultTarget(variant: WorkspaceVariant, offered: readonly string[], motionMode = false): string {
  const fixed = fixedTargets(variant, motionMode);
  if (fixed) return fixed[0]!;
  if (offered.includes(FALLBACK_TARGET)) return FALLBACK_TARGET;
  return offered[0] ?? FALLBACK_TARGET;
}

/** The variant whose kind of work a target is. */
function kindOf(targetId: string, variant: WorkspaceVariant): WorkspaceVariant {
  if (isAppleCreativeVideoTarget(targetId)) return targetId === "apple-search-video" ? "search" : "header";
  if (targetId === "apple-universal") return variant === "search" ? "search" : "header";
  if (targetId === "apple-search") return "search";
  if (isAppleCreativeTarget(targetId)) return "header";
  if (isSplashTarget(targetId)) return "splash";
  if (isFeatureGraphicTarget(targetId)) return "feature-graphic";
  if (isInstallerTarget(targetId)) return "installer";
  return "screenshots";
}

export function belongsHere(documentTarget: string | undefined, variant: WorkspaceVariant, motionMode = false): boolean {
  if (documentTarget === undefined) return true;
  if ((variant === "header" || variant === "search") && isAppleCreativeVideoTarget(documentTarget) !== motionMode) return false;
  return kindOf(documentTarget, variant) === variant;
}

export interface TargetInputs {
  variant: WorkspaceVariant;
  motionMode?: boolean;
  storeFilter?: "apple" | "play";
  projectTargets?: readonly string[];
  /** The per-project choice made in this workspace. */
  chosen?: string | null;
  documentTarget?: string;
}

export function currentTarget(inputs: TargetInputs): string {
  const offered = offeredTargets(inputs.variant, inputs.projectTargets, inputs.motionMode, inputs.storeFilter);
  const fallback = defaultTarget(inputs.variant, offered, inputs.motionMode);
  const fromStore = (id: string) => !inputs.storeFilter || findTarget(id)?.store === inputs.storeFilter;
  if (inputs.chosen) return fromStore(inputs.chosen) ? inputs.chosen : fallback;
  // A design of the other store stays open only until this workspace resets it for its own target.
  if (inputs.documentTarget && fromStore(inputs.documentTarget) && belongsHere(inputs.documentTarget, inputs.variant, inputs.motionMode)) return inputs.documentTarget;
  return fallback;
}
