// What other sections use of the release section: the state of a build.

export { buildState, isEditablePhase, type BuildState } from "./releaseState";
