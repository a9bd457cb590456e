import type { BackendClient } from "../../backend/client";
import { failureText } from "../../errors/failure";
import type { ImageDetails } from "../../native/rawCommands";
import type { ExportFile, ExportOutcome } from "../../shared/media/exportImages";
import { safeExportName } from "../../shared/media/exportImages";
import { thumbnailFields, type StorageFunctions, type StoredObject, type UploadRequest } from "../../uploads/r2Uploads";
import { fail, type Args, type ToolCall, type ToolRegistry } from "./tools";

type Backend = Pick<BackendClient, "query" | "mutation" | "action">;

export interface MediaDeps {
  backend: Backend;
  invoke<T = unknown>(command: string, args?: Args): Promise<T>;
  inspectImage(bytes: Uint8Array): Promise<ImageDetails>;
  upload(storage: StorageFunctions, request: UploadRequest): Promise<StoredObject>;
  saveToDownloads(parts: string[], files: ExportFile[], beforeEach: () => Promise<void>): Promise<ExportOutcome>;
  fetch: typeof fetch;
}

const MAX_IMAGE_BYTES = 10_485_760;
const ASSET_ID = /^[0-9a-z]{20,40}$/;
const MEDIA_PAGE = 50;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

/** The bytes of standard base64 text, or null when the text is not standard base64. */
export function decodeStandardBase64(text: string): Uint8Array | null {
  if (text.length % 4 !== 0 || !BASE64.test(text)) return null;
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return null;
  }
  if (btoa(binary) !== text) return null;
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

const round2 = (n: number) => Math.round(n * 100) / 100;
const known = <T,>(key: string, value: T | undefined | null) => (value === undefined || value === null ? {} : { [key]: value });

interface ApprovedFile {
  fileName: string;
  size: number;
  mimeType: string;
  checksum: string;
  handle: string;
  width?: number;
  height?: number;
  duration?: number;
}

interface Source {
  _id: string;
  kind?: string;
  fileName?: string;
  url?: string;
  missing?: boolean;
}

/** The library tools: uploads, imports, listing, saving and deleting media. */
export function createMediaTools(deps: MediaDeps) {
  const { backend } = deps;

  async function uploadImage({ args, reauthorize }: ToolCall) {
    const bytes = decodeStandardBase64(String(args.dataBase64));
    if (!bytes) fail("INVALID_IMAGE:Supply standard base64 without a data URL prefix");
    if (bytes.length < 1 || bytes.length > MAX_IMAGE_BYTES) fail("INVALID_IMAGE:Images must be between 1 byte and 10 MiB");
    await reauthorize();
    const image = await deps.inspectImage(bytes);
    if (image.mimeType !== args.mimeType) fail("INVALID_IMAGE:Declared MIME type does not match the image");
    await reauthorize();
    const projectId = String(args.projectId);
    const storage: StorageFunctions = {
      createUpload: async (a) => (await reauthorize(), backend.action("r2:createUpload", a)),
      completeUpload: async (a) => (await reauthorize(), backend.action("r2:completeUpload", a)),
    };
    const stored = await deps.upload(storage, {
      projectId,
      fileName: String(args.fileName),
      mimeType: String(args.mimeType),
      body: new Blob([bytes as BlobPart], { type: String(args.mimeType) }),
      thumbnail: true,
    });
    await reauthorize();
    const file = { objectKey: stored.objectKey, size: stored.size, fileName: stored.fileName, width: image.width, height: image.height, checksum: stored.checksum, ...thumbnailFields(stored) };
    let assetId: unknown;
    if (typeof args.replaceAssetId === "string") {
      await backend.mutation("assets:replaceFile", { assetId: args.replaceAssetId, projectId, ...file });
      assetId = args.replaceAssetId;
    } else {
      assetId = await backend.mutation("assets:register", { projectId, kind: "image", mimeType: stored.mimeType, ...file });
      if (typeof assetId === "object" && assetId !== null) assetId = (assetId as { assetId?: unknown; _id?: unknown }).assetId ?? (assetId as { _id?: unknown })._id;
      if (typeof assetId !== "string" || !assetId) fail("UPLOAD_FAILED:The image was not saved. Try again");
    }
    return { assetId, fileName: stored.fileName, mimeType: stored.mimeType, size: stored.size, width: image.width, height: image.height };
  }

  async function importMedia({ args, reauthorize }: ToolCall) {
    const projectId = String(args.projectId);
    const file = await deps.invoke<ApprovedFile>("approve_media_file", { path: args.path });
    try {
      const kind = file.mimeType.startsWith("video/") ? "video" : file.mimeType.startsWith("audio/") ? "audio" : "image";
      await reauthorize();
      const started = await backend.action<{ id: string; partSize: number }>("r2:startMediaUpload", {
        projectId,
        fileName: file.fileName,
        mimeType: file.mimeType,
        size: file.size,
        checksum: file.checksum,
      });
      const parts = await backend.action<{ number: number; url?: string }[]>("r2:mediaUploadParts", { id: started.id });
      for (const part of parts) {
        if (part.url) await deps.invoke("upload_media_file_part", { handle: file.handle, number: part.number, partSize: started.partSize, url: part.url });
      }
      const finished = await backend.action<Args>("r2:finishMediaUpload", { id: started.id });
      await reauthorize();
      const registered = await backend.mutation<unknown>("assets:register", {
        projectId,
        fileName: file.fileName,
        ...finished,
        kind,
        ...known("width", file.width),
        ...known("height", file.height),
        ...known("duration", file.duration),
      });
      const assetId = typeof registered === "string" ? registered : (registered as { assetId?: string; _id?: string }).assetId ?? (registered as { _id?: string })._id;
      return {
        assetId,
        kind,
        name: file.fileName,
        ...(file.width && file.height ? { width: file.width, height: file.height } : {}),
        ...known("duration", file.duration === undefined ? undefined : round2(file.duration)),
      };
    } finally {
      await deps.invoke("release_media_file", { handle: file.handle }).catch(() => undefined);
    }
  }

  async function listMedia({ args }: ToolCall) {
    const page = await backend.query<{ page: (Source & { name?: string; width?: number; height?: number; duration?: number; locale?: string })[]; isDone: boolean; continueCursor: string }>(
      "creatives:browseMedia",
      {
        projectId: args.projectId,
        search: args.search ?? "",
        ...(args.kind !== undefined ? { kind: args.kind } : {}),
        paginationOpts: { numItems: MEDIA_PAGE, cursor: args.cursor ?? null },
      },
    );
    const media = page.page
      .filter((item) => !item.missing)
      .map((item) => ({
        assetId: item._id,
        kind: item.kind,
        name: item.name ?? item.fileName,
        ...(item.width && item.height ? { width: item.width, height: item.height } : {}),
        ...known("duration", item.duration),
        ...known("locale", item.locale),
      }));
    return { media, ...(page.isDone ? {} : { cursor: page.continueCursor }) };
  }

  async function saveMedia({ args, reauthorize }: ToolCall) {
    const projectId = String(args.projectId);
    const ids = [...new Set(args.assetIds as string[])];
    const sources = await backend.query<(Source | null)[] | Record<string, Source | null>>("creatives:sources", { projectId, ids });
    const sourceOf = (id: string, i: number) => (Array.isArray(sources) ? sources[i] : sources?.[id]) ?? null;
    const files: ExportFile[] = [];
    const failed: { assetId: string; error: string }[] = [];
    for (const [i, id] of ids.entries()) {
      const source = sourceOf(id, i);
      try {
        if (!source) throw new Error("Not found");
        if (!source.url) throw new Error("File is missing");
        const response = await deps.fetch(source.url);
        if (!response.ok) throw new Error(`Download failed (${response.status})`);
        files.push({ name: safeExportName(source.fileName ?? id), blob: await response.blob() });
      } catch (failure) {
        failed.push({ assetId: id, error: failureText(failure) });
      }
    }
    if (files.length === 0) return { saved: 0, failed };
    await reauthorize();
    const project = await backend.query<{ name?: string }>("mcp:getProject", { projectId });
    const outcome = await deps.saveToDownloads([project?.name ?? projectId, "Media"], files, reauthorize);
    return { saved: outcome.saved, folder: outcome.folder, files: files.map((f) => f.name), ...(failed.length ? { failed } : {}) };
  }

  async function deleteMedia({ args, reauthorize }: ToolCall) {
    const deleted: string[] = [];
    const failed: { assetId: string; error: string }[] = [];
    for (const assetId of args.assetIds as string[]) {
      try {
        if (!ASSET_ID.test(assetId)) fail("NOT_FOUND:Asset not found in this project");
        await reauthorize();
        await backend.mutation("assets:remove", { assetId, projectId: args.projectId });
        deleted.push(assetId);
      } catch (failure) {
        failed.push({ assetId, error: failureText(failure) });
      }
    }
    return { deleted, failed };
  }

  const tools: ToolRegistry = {
    upload_image: uploadImage,
    import_media: importMedia,
    list_media: listMedia,
    save_media: saveMedia,
    delete_media: deleteMedia,
  };
  return { tools };
}
