// The drawing of designs with fabric, kept apart from the public module so that a section can
// load it when it first draws.

export { ArtboardFrameRenderer, renderStill, type StillOptions, type UrlLookup } from "./artboardRenderer";
export { filmSceneBuilder } from "./filmScenes";
export { RETINA_DPI } from "./installerFiles";
