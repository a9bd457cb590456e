// What other sections use of the stores section: the new-version dialog and the publish pieces.

export { NewAppleVersionDialog } from "./NewAppleVersionDialog";
export {
  designSourceHash,
  fileSlug,
  ProgressCard,
  publishPhaseLabel,
  sha256Hex,
  type ProgressState,
} from "./publishShared";
