import { afterEach, describe, expect, it, vi } from "vitest";
import { optimizeImage, pushCreativeFrame, writeExportFile } from "./rawCommands";

function install(answer: unknown) {
  const invoke = vi.fn(async (_command: string, _payload: unknown, _headers?: Record<string, string>) => answer);
  window.__TALVOY_BRIDGE__ = { invoke, registerCallback: () => 1, unregisterCallback: () => {} };
  return invoke;
}

afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
});

describe("raw-body commands", () => {
  it("sends export names and folders as base64 headers with the bytes unchanged", async () => {
    const invoke = install("/home/me/Downloads/Shots/ä.png");
    const bytes = new Uint8Array([1, 2, 3]);
    await writeExportFile(bytes, "/home/me/Downloads/Shots", "ä.png");
    const [command, body, headers] = invoke.mock.calls[0]!;
    expect(command).toBe("write_export_file");
    expect(new Uint8Array(body as ArrayBuffer)).toEqual(bytes);
    expect(headers).toEqual({ "x-export-name": "w6QucG5n", "x-export-folder": "L2hvbWUvbWUvRG93bmxvYWRzL1Nob3Rz" });
  });

  it("sends the video id as is", async () => {
    const invoke = install(null);
    await pushCreativeFrame(new ArrayBuffer(2), "video-1");
    expect(invoke.mock.calls[0]![2]).toEqual({ "x-video-id": "video-1" });
  });

  it.each([
    [new ArrayBuffer(4), 4],
    [new ArrayBuffer(0), null],
    [{ not: "bytes" }, null],
  ])("treats only a non-empty buffer as an optimised image", async (answer, size) => {
    install(answer);
    const out = await optimizeImage(new ArrayBuffer(1));
    expect(out === null ? null : out.byteLength).toBe(size);
  });
});
