import { describe, expect, it, vi } from "vitest";
import type { SequenceNative } from "../videoSequence";
import { editorExportSequence, type EditorExportRequest } from "./exportSequence";
import { film, scene } from "./testFixtures";

describe("the video editor's export", () => {
  it("saves each language into the folder and uploads it to the request's project", async () => {
    const log: string[] = [];
    const native: SequenceNative = {
      chooseFolder: async () => "/out",
      save: async (id, name, folder) => void log.push(`save ${id} ${folder}/${name}`),
      release: async (id) => void log.push(`release ${id}`),
      cancel: async () => {},
      onProgress: async () => () => {},
    };
    const startMediaUpload = vi.fn(async () => ({ id: "u1" }));
    const render = vi.fn(async ({ id, language, request }: { id: string; language: string; request: EditorExportRequest }) => {
      log.push(`render ${id} ${language} primary ${request.primaryLanguage}`);
      return { id, size: 10, checksum: "c", mimeType: "video/mp4" };
    });
    const sequence = editorExportSequence(
      { startMediaUpload, mediaUploadParts: async () => [], finishMediaUpload: async () => ({}), register: async () => "asset" },
      { native, render, inNativeApp: () => true, newId: () => "job-1" },
    );
    const request: EditorExportRequest = {
      film: film([scene("a", { duration: 6 })]),
      baseName: "Promo",
      languages: ["de-DE"],
      primaryLanguage: "en-US",
      urls: {},
      loadDesign: async () => {
        throw new Error("no designs");
      },
      cloud: true,
      projectId: "p1",
    };
    expect(await sequence.exportVideo(request)).toBe(true);
    expect(log).toEqual(["render job-1 de-DE primary en-US", "save job-1 /out/Promo-de-DE.mp4", "release job-1"]);
    expect(startMediaUpload).toHaveBeenCalledWith(expect.objectContaining({ projectId: "p1", fileName: "Promo-de-DE.mp4", size: 10, checksum: "c" }));
  });
});
