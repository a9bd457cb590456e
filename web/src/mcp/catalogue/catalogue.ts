import { z } from "zod";
import { TOOL_DESCRIPTIONS, type ToolName } from "./descriptions";
import {
  anyObject,
  brief,
  designEdit,
  designSource,
  fileName,
  id,
  ids,
  locale,
  locales,
  MAX_IMAGE_BASE64,
  music,
  numberRevision,
  purpose,
  region,
  releaseNote,
  requestId,
  scene,
  size,
  store,
  text,
  textRevision,
  track,
  upTo,
  videoRevision,
  videoStore,
  websiteLocale,
  websiteSettings,
} from "./forms";

/** One tool as agents see it: what it says, what it accepts, whether it only reads. */
export interface CatalogueEntry {
  description: string;
  schema: z.ZodObject;
  readOnly: boolean;
}

const args = (shape: z.ZodRawShape) => z.strictObject(shape);
const project = { projectId: id };
const design = { ...project, target: id.optional() };
const times = (max: number, most: number) => z.array(z.number().min(0).max(max)).min(1).max(most);
const undoArgs = args({
  ...project,
  area: z.enum(["text", "design", "video"]),
  target: id.optional(),
  videoId: id.optional(),
  requestId,
});

const SCHEMAS = {
  list_projects: args({}),
  get_project: args(project),
  open_project: args(project),
  update_brief: args({ ...project, expectedRevision: textRevision, brief, requestId }),
  list_listings: args(project),
  update_listing: args({
    ...project,
    store,
    locale,
    expectedRevision: numberRevision,
    fields: z.record(z.string(), upTo(10_000)),
    requestId,
  }),
  get_website: args(project),
  update_website: args({
    ...project,
    expectedRevision: numberRevision,
    requestId,
    settings: websiteSettings.optional(),
    locales: z.array(websiteLocale).max(100).optional(),
  }),
  list_designs: args(project),
  get_design: args({
    ...design,
    locale: locale.optional(),
    artboardIds: ids(1, 20).optional(),
    summary: z.boolean().optional(),
    assets: z.boolean().optional(),
  }),
  create_design: args({
    ...project,
    target: id,
    from: z.union([z.enum(["template", "blank"]), z.strictObject({ target: id })]).optional(),
    templateId: id.optional(),
    requestId,
  }),
  sync_design: args({
    ...project,
    from: id,
    to: id,
    mode: z.enum(["changes", "replace"]),
    expectedRevision: textRevision.optional(),
    requestId,
  }),
  upload_image: args({
    ...project,
    requestId,
    fileName,
    mimeType: z.enum(["image/png", "image/jpeg", "image/webp"]),
    dataBase64: text(4, MAX_IMAGE_BASE64),
    replaceAssetId: id.optional(),
  }),
  edit_design: args({
    ...design,
    expectedRevision: textRevision,
    requestId,
    theme: anyObject.optional(),
    edits: z.array(designEdit).max(100),
  }),
  add_screenshot: args({ ...design, expectedRevision: textRevision, requestId, duplicateId: id.optional() }),
  remove_screenshot: args({ ...design, expectedRevision: textRevision, requestId, artboardIds: ids(1, 20) }),
  reorder_screenshots: args({ ...design, expectedRevision: textRevision, requestId, artboardIds: ids(1, 20) }),
  preview_screenshot: args({
    ...design,
    artboardId: id,
    locale: locale.optional(),
    size: size.optional(),
    region: region.optional(),
  }),
  motion_reference: args({}),
  preview_motion: args({
    ...design,
    artboardId: id,
    locale: locale.optional(),
    times: times(30, 24).optional(),
    from: z.number().min(0).max(30).optional(),
    to: z.number().min(0).max(30).optional(),
    count: z.number().int().min(1).max(24).optional(),
    size: size.optional(),
    region: region.optional(),
  }),
  check_motion: args({ ...design, artboardId: id }),
  export_screenshots: args({
    ...design,
    artboardIds: ids(0, 20).optional(),
    locales: locales.optional(),
    requestId,
  }),
  save_store_graphic: args({ ...project, target: id, locales, requestId }),
  list_videos: args({ ...project, store: videoStore.optional(), purpose: purpose.optional() }),
  get_video: args({ ...project, videoId: id }),
  list_media: args({
    ...project,
    kind: z.enum(["image", "screenshot", "render", "video", "audio"]).optional(),
    search: upTo(120).optional(),
    cursor: upTo(2000).optional(),
  }),
  save_media: args({ ...project, assetIds: ids(1, 50), requestId: requestId.optional() }),
  delete_media: args({ ...project, assetIds: ids(1, 50), requestId: requestId.optional() }),
  create_video: args({
    ...project,
    store: videoStore,
    purpose: purpose.optional(),
    name: text(1, 120),
    scenes: z.array(scene).max(30).optional(),
    music: music.optional(),
    posterTime: z.number().min(0).optional(),
    fromDesign: designSource.optional(),
    requestId,
  }),
  edit_video: args({
    ...project,
    videoId: id,
    expectedRevision: videoRevision,
    name: text(1, 120).optional(),
    purpose: purpose.optional(),
    scenes: z.array(scene).min(1).max(30).optional(),
    music: music.optional(),
    posterTime: z.number().min(0).optional(),
    requestId,
  }),
  add_design_scenes: args({
    ...project,
    videoId: id,
    expectedRevision: videoRevision,
    target: id,
    artboardIds: ids(0, 30).optional(),
    secondsEach: z.number().min(0.5).max(30).optional(),
    at: z.number().int().min(0).max(30).optional(),
    requestId,
  }),
  delete_video: args({ ...project, videoId: id, expectedRevision: videoRevision, requestId }),
  preview_video: args({ ...project, videoId: id, locale: locale.optional(), times: times(60, 12).optional() }),
  export_video: args({
    ...project,
    videoId: id,
    locales: locales.optional(),
    saveToLibrary: z.boolean().optional(),
    requestId,
  }),
  export_status: args({ ...project, exportId: id }),
  import_media: args({ ...project, path: text(2, 2000), requestId }),
  undo: undoArgs,
  redo: undoArgs,
  get_store_status: args({ ...project, store }),
  list_builds: args({ ...project, store }),
  prepare_publish: args({
    ...project,
    store,
    requestId,
    locales,
    screenshotMode: z.enum(["keep", "replace"]),
    screenshotLocales: z.array(locale).max(100).optional(),
  }),
  prepare_upload: args({ ...project, store, buildHandle: id, track: track.optional(), requestId }),
  prepare_release: args({
    ...project,
    store,
    action: z.enum(["submit_review", "cancel_review", "release", "rollout"]),
    buildId: id.optional(),
    versionId: id.optional(),
    submissionId: id.optional(),
    releaseType: z.enum(["MANUAL", "AFTER_APPROVAL"]).optional(),
    usesNonExemptEncryption: z.boolean().optional(),
    versionCode: z.number().int().gt(0).optional(),
    track: track.optional(),
    rolloutPercent: z.number().min(1).max(100).optional(),
    rolloutAction: z.enum(["percent", "halt", "resume", "complete"]).optional(),
    asDraft: z.boolean().optional(),
    saveWithoutReview: z.boolean().optional(),
    releaseNotes: z.array(releaseNote).max(100).optional(),
    requestId,
  }),
  execute_operation: args({ ...project, operationId: id, requestId }),
  operation_status: args({ ...project, operationId: id }),
} satisfies Record<ToolName, z.ZodObject>;

const READ_ONLY = new Set<ToolName>([
  "list_projects",
  "get_project",
  "open_project",
  "list_listings",
  "get_website",
  "list_designs",
  "get_design",
  "preview_screenshot",
  "motion_reference",
  "preview_motion",
  "check_motion",
  "list_videos",
  "get_video",
  "list_media",
  "preview_video",
  "export_status",
  "get_store_status",
  "list_builds",
  "operation_status",
]);

/** The agents' tools by name, in registration order. */
export const CATALOGUE: Readonly<Record<ToolName, CatalogueEntry>> = Object.fromEntries(
  (Object.keys(TOOL_DESCRIPTIONS) as ToolName[]).map((name) => [
    name,
    { description: TOOL_DESCRIPTIONS[name], schema: SCHEMAS[name], readOnly: READ_ONLY.has(name) },
  ]),
) as Record<ToolName, CatalogueEntry>;

export const TOOL_NAMES = Object.keys(TOOL_DESCRIPTIONS) as ToolName[];

export function isToolName(name: string): name is ToolName {
  return Object.prototype.hasOwnProperty.call(CATALOGUE, name);
}
