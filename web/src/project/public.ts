// What other sections use of the project section: the active project, its storage, save status
// and logo.

export { loadDrawableImage } from "./imageLoading";
export { useActiveProject, useStorageFunctions } from "./projectHooks";
export { SaveStatusIndicator, SaveStatusProvider, useSaveStatus } from "./saveStatus";
export { useLinkFolder } from "./useLinkFolder";
export { useSaveLogo } from "./useSaveLogo";
