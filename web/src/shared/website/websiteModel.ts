// The hosted one-page website: its settings record (shared by all languages), one draft per
// language, their limits and validation, the section catalogue and the page templates.
// Pure: the editor, the preview, publishing and the agent tools all build on it.
export * from "./siteRecords";
export * from "./siteSections";
export * from "./siteValidation";
export * from "./siteTemplates";
export * from "./starterPhrases";
