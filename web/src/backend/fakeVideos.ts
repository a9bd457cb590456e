// Saved videos of the in-memory backends, with revisions: a save on an old revision fails.
import type { Args } from "./client";
import { paginate, type FakeHandlers } from "./fakeBackend";
import type { MediaItem } from "./mediaRecords";

interface StoredVideo {
  _id: string;
  projectId: string;
  name: string;
  revision: number;
  document: { store?: string; width: number; height: number };
}

/** A project asset as the other in-memory stores keep it. */
export interface ProjectAssetRow {
  _id?: string;
  /** The editor asset lists name the identifier so. */
  assetId?: string;
  kind?: unknown;
  url?: unknown;
  fileName?: unknown;
  mimeType?: unknown;
  [field: string]: unknown;
}

export interface VideoStoreOptions {
  /** Assets kept by other stores of the same backend, listed as media too. */
  assets?: (projectId: string) => readonly ProjectAssetRow[];
  /** The designed targets and their base designs, when the backend keeps designs. */
  designedTargets?: (projectId: string) => { designId: string; target: string }[];
}

const MEDIA_KINDS = new Set(["image", "screenshot", "render", "video", "audio"]);
const MIME_BY_EXTENSION: Record<string, string> = { png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", mp4: "video/mp4", mov: "video/quicktime", mp3: "audio/mpeg", m4a: "audio/mp4" };

function assetAsMedia(row: ProjectAssetRow): MediaItem | null {
  const kind = String(row.kind ?? "image");
  const id = row._id ?? row.assetId;
  if (!id || !MEDIA_KINDS.has(kind)) return null;
  const fileName = String(row.fileName ?? id);
  const extension = fileName.split(".").pop()?.toLowerCase() ?? "";
  const mimeType = typeof row.mimeType === "string" ? row.mimeType : (MIME_BY_EXTENSION[extension] ?? "application/octet-stream");
  const known = (name: "width" | "height" | "duration") => (typeof row[name] === "number" ? { [name]: row[name] as number } : {});
  return {
    _id: id,
    kind: kind as MediaItem["kind"],
    ...(typeof row.url === "string" ? { url: row.url } : {}),
    fileName,
    mimeType,
    ...known("width"),
    ...known("height"),
    ...known("duration"),
  };
}

export function createVideoStore(options: VideoStoreOptions = {}): {
  handlers: FakeHandlers;
  videos: Map<string, StoredVideo>;
  media: Map<string, MediaItem & { projectId?: string }>;
} {
  const videos = new Map<string, StoredVideo>();
  const media = new Map<string, MediaItem & { projectId?: string }>();
  let next = 1;
  const get = (args: Args) => videos.get(String(args.id)) ?? null;
  const projectMedia = (projectId: string): MediaItem[] => [
    ...[...media.values()].filter((m) => m.projectId === undefined || m.projectId === projectId),
    ...(options.assets?.(projectId) ?? []).map(assetAsMedia).filter((m): m is MediaItem => m !== null),
  ];
  const handlers: FakeHandlers = {
    queries: {
      "creatives:summaries": (args) => {
        const store = String(args.store ?? "apple");
        const items = [...videos.values()]
          .filter((v) => v.projectId === args.projectId && (v.document.store ?? "apple") === store)
          .map((v) => ({ documentId: v._id, name: v.name, width: v.document.width, height: v.document.height }));
        return paginate(items, args);
      },
      "creatives:get": get,
      "creatives:current": get,
      "creatives:sources": (args) => {
        const known = projectMedia(String(args.projectId));
        return (args.ids as string[]).map((id) => known.find((m) => m._id === id) ?? null);
      },
      "creatives:browseMedia": (args) => {
        const search = String(args.search ?? "").toLowerCase();
        const kinds = args.kind === "image" ? ["image", "screenshot", "render"] : args.kind ? [String(args.kind)] : null;
        const items = projectMedia(String(args.projectId)).filter(
          (m) => (!kinds || kinds.includes(m.kind)) && m.fileName.toLowerCase().includes(search),
        );
        return paginate(items, args);
      },
      "designs:listDesignedTargets": (args) => options.designedTargets?.(String(args.projectId)) ?? [],
    },
    mutations: {
      "creatives:save": (args) => {
        const existing = args.id === undefined ? undefined : videos.get(String(args.id));
        if (args.id !== undefined && !existing) throw new Error("Video not found");
        if (existing && existing.revision !== args.revision) {
          throw new Error("This video was changed on another device. Load the latest version or save a copy.");
        }
        const id = existing?._id ?? `video-${next++}`;
        const revision = (existing?.revision ?? 0) + 1;
        videos.set(id, {
          _id: id,
          projectId: String(args.projectId),
          name: String(args.name),
          revision,
          document: args.document as StoredVideo["document"],
        });
        return { id, revision };
      },
      "creatives:remove": (args) => void videos.delete(String(args.id)),
    },
    actions: {
      // Suggested texts: the scenes in the order asked, their texts made into a headline;
      // a translation marks each text with the language.
      "ai/videoCopy:suggest": (args) =>
        (args.scenes as { id: string; headline: string; subtitle: string }[]).map((scene, index) => {
          const headline = scene.headline || `Scene ${index + 1}: made for you`;
          const subtitle = scene.subtitle || "Ready in seconds";
          return args.translate
            ? { id: scene.id, headline: `[${String(args.locale)}] ${headline}`, subtitle: `[${String(args.locale)}] ${subtitle}` }
            : { id: scene.id, headline, subtitle };
        }),
    },
  };
  return { handlers, videos, media };
}
