// Saved videos of the in-memory backends, with revisions: a save on an old revision fails.
import type { Args } from "../../backend/client";
import { paginate, type FakeHandlers } from "../../backend/fakeBackend";
import type { MediaItem } from "./editorDocument";

interface StoredVideo {
  _id: string;
  projectId: string;
  name: string;
  revision: number;
  document: { store?: string; width: number; height: number };
}

export function createVideoStore(): { handlers: FakeHandlers; videos: Map<string, StoredVideo>; media: Map<string, MediaItem> } {
  const videos = new Map<string, StoredVideo>();
  const media = new Map<string, MediaItem>();
  let next = 1;
  const get = (args: Args) => videos.get(String(args.id)) ?? null;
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
      "creatives:sources": (args) => (args.ids as string[]).map((id) => media.get(id) ?? null),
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
  };
  return { handlers, videos, media };
}
