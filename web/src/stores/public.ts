// What other sections use of the stores section: the new-version dialog and the publish pieces.

export { NewAppleVersionDialog } from "./NewAppleVersionDialog";
export { designSourceHash, sha256Hex } from "./publishHashes";
export { fileSlug, publishPhaseLabel } from "./publishRules";
export { ProgressCard, type ProgressState } from "./progressViews";
