// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createDemoBackendClient } from "../../backend/demoBackend";
import { mediaUploader, type MediaUploadFunctions } from "./mediaImport";

const MiB = 1024 * 1024;

function backend(held: number[] = []) {
  const calls: string[] = [];
  const functions: MediaUploadFunctions = {
    startMediaUpload: async (args) => (calls.push(`start ${args.size} ${args.checksum.length}`), { id: "u1", partSize: 10 * MiB }),
    mediaUploadParts: async () => [1, 2, 3].map((number) => ({ number, url: held.includes(number) ? null : `https://media.example/${number}` })),
    finishMediaUpload: async () => ({ objectKey: "k", size: 25 * MiB }),
    register: async (args) => (calls.push(`register ${JSON.stringify(args)}`), "asset-9"),
  };
  return { functions, calls };
}

function recordingFetch(status = 200) {
  const sent: { url: string; size: number }[] = [];
  const send = (async (url: string, init: RequestInit) => {
    sent.push({ url, size: (init.body as Blob).size });
    return new Response(null, { status });
  }) as unknown as typeof fetch;
  return { send, sent };
}

describe("multipart media upload", () => {
  const file = new Blob([new Uint8Array(25 * MiB)], { type: "video/mp4" });

  it("sends 25 MiB as three parts with progress 1/3, 2/3, 1 and registers the asset", async () => {
    const { functions, calls } = backend();
    const { send, sent } = recordingFetch();
    const progress: number[] = [];
    const id = await mediaUploader("p1", functions, send).upload(file, "clip.mp4", { kind: "video" }, (f) => progress.push(f));
    expect(id).toBe("asset-9");
    expect(sent.map((s) => [s.url.slice(-1), s.size / MiB])).toEqual([
      ["1", 10],
      ["2", 10],
      ["3", 5],
    ]);
    expect(progress).toEqual([1 / 3, 2 / 3, 1]);
    expect(calls[0]).toBe(`start ${25 * MiB} 64`);
    expect(JSON.parse(calls[1]!.slice("register ".length))).toEqual({ projectId: "p1", fileName: "clip.mp4", objectKey: "k", size: 25 * MiB, kind: "video" });
  });

  it("skips parts the backend already holds and still reaches 1", async () => {
    const { functions } = backend([1]);
    const { send, sent } = recordingFetch();
    const progress: number[] = [];
    await mediaUploader("p1", functions, send).upload(file, "clip.mp4", {}, (f) => progress.push(f));
    expect(sent.map((s) => s.url.slice(-1))).toEqual(["2", "3"]);
    expect(progress.at(-1)).toBe(1);
  });

  it("asks to import the same file again when a part is refused", async () => {
    const { functions } = backend();
    const { send } = recordingFetch(503);
    await expect(mediaUploader("p1", functions, send).upload(file, "clip.mp4")).rejects.toThrow(
      "Media upload failed (503). Import the same file to resume.",
    );
  });
});

describe("media import into the records backend", () => {
  it("imports a recording into the project's media without sending anything out of the page", async () => {
    const backend = createDemoBackendClient(0);
    const projectId = "demo-project-1";
    const send = async (): Promise<Response> => {
      throw new Error("nothing may be sent");
    };
    const uploader = mediaUploader(
      projectId,
      {
        startMediaUpload: (a) => backend.action("r2:startMediaUpload", a),
        mediaUploadParts: (a) => backend.action("r2:mediaUploadParts", a),
        finishMediaUpload: (a) => backend.action("r2:finishMediaUpload", a),
        register: (a) => backend.mutation("assets:register", a),
      },
      send,
    );
    const progress: number[] = [];
    const id = await uploader.upload(new Blob(["frames"], { type: "video/mp4" }), "walkthrough.mp4", { kind: "video", duration: 12 }, (f) => progress.push(f));
    expect(progress).toEqual([1]);
    const browsed = await backend.query<{ page: { _id: string; fileName: string; duration?: number }[] }>("creatives:browseMedia", {
      projectId,
      search: "",
      kind: "video",
      paginationOpts: { numItems: 40, cursor: null },
    });
    expect(browsed.page).toEqual([expect.objectContaining({ _id: id, fileName: "walkthrough.mp4", duration: 12 })]);
  });
});
