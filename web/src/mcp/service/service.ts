// The tool executor as the application runs it, wired to the shell, the backend and the store.
import { backendClient } from "../../backend/instance";
import { renderStill } from "../../creative/publicRendering";
import { MOTION_REFERENCE } from "../../creative/publicDocuments";
import { shaderHost, type UniformValue } from "../../creative/publicVideo";
import { flushUnsavedWork, hasUnsavedWork } from "../../shared/ui/unsavedWork";
import { client } from "../../native/client";
import { listen } from "../../native/events";
import { invokeCommand } from "../../native/invoke";
import { mcpInspectImage } from "../../native/rawCommands";
import { saveExportsToDownloads } from "../../shared/media/exportImages";
import { uploadToStorage } from "../../uploads/r2Uploads";
import { uiStore } from "../../store/uiStore";
import { nativeStoreToolParts } from "../storeTools";
import { createExecutor } from "./executor";
import { createScreenshotStaging } from "./publishScreenshots";
import { createPublishTools, listingProblems } from "./publishTools";
import { createToolRegistry } from "./registry";

const UNSAVED_LIMIT_MS = 10_000;

const registry = createToolRegistry({
  backend: backendClient,
  openProject: (id) => uiStore.getState().openProject(id),
  compileShader: (code, uniforms) => shaderHost().check(code, uniforms as Record<string, UniformValue>),
  videos: {
    invoke: invokeCommand,
    onProgress: (handler) => listen<{ id: string; progress: number }>("creative-video-progress", (event) => handler(event.payload)),
    now: Date.now,
  },
  media: {
    invoke: invokeCommand,
    inspectImage: mcpInspectImage,
    upload: (storage, request) => uploadToStorage(storage, request),
    saveToDownloads: saveExportsToDownloads,
    fetch: (...request) => fetch(...request),
  },
});

export const service = createExecutor({
  invoke: invokeCommand,
  backend: backendClient,
  signedInUser: () => uiStore.getState().user?.id ?? null,
  now: Date.now,
  settleUnsaved: async () => !hasUnsavedWork() || (await flushUnsavedWork(UNSAVED_LIMIT_MS)),
  listJobs: () => client.listJobs(),
  localFolder: (projectId) => uiStore.getState().projects.find((p) => p.id === projectId)?.folderPath ?? null,
  storeParts: nativeStoreToolParts(),
  tools: registry.tools,
  clearToolState: registry.clear,
  motionReference: () => MOTION_REFERENCE,
});

const publish = createPublishTools(service, {
  backend: backendClient,
  commands: client,
  listingProblems,
  screenshots: createScreenshotStaging({
    backend: backendClient,
    renderPng: (artboard, urls) => renderStill(artboard, urls, { format: "png", opaque: true }),
    upload: (storage, request) => uploadToStorage(storage, request),
  }),
  noteError: (text) => service.useMcp.setState({ error: text }),
});
registry.tools.prepare_publish = publish.preparePublish;
service.usePublisher(publish.carryOutPublish);
