import { afterEach, describe, expect, it, vi } from "vitest";
import { saveExportsToDownloads, saveExportsToFolder, safeExportName } from "./exportImages";

type Invoke = (command: string, payload: unknown, headers?: Record<string, string>) => Promise<unknown>;

function install(answer: Invoke) {
  const invoke = vi.fn(answer);
  window.__TALVOY_BRIDGE__ = { invoke, registerCallback: () => 1, unregisterCallback: () => {} };
  return invoke;
}

const file = (name: string, text = name) => ({ name, blob: new Blob([text]) });
const decode = (base64: string) => new TextDecoder().decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));

afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("safeExportName", () => {
  it.each([
    ["a/b:c", "a-b-c"],
    ["..name..", "name."],
    [" -- x -- ", "x"],
    ["///", "export"],
    ["", "export"],
    ['My "App" <1>|2*?', "My -App- -1-2"],
    ["Résumé 📱", "Résumé 📱"],
  ])("%j becomes %j", (input, expected) => {
    expect(safeExportName(input)).toBe(expected);
  });
});

describe("saveExportsToFolder", () => {
  it("answers null for nothing to save and for a cancelled folder dialog, writing nothing", async () => {
    const invoke = install(async () => null);
    expect(await saveExportsToFolder([])).toBeNull();
    expect(await saveExportsToFolder([file("a.png")])).toBeNull();
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["choose_export_folder"]);
  });

  it("writes the files in order, awaiting the callback before each, into the chosen folder", async () => {
    const steps: string[] = [];
    const invoke = install(async (command, _payload, headers) => {
      if (command === "choose_export_folder") return "/home/ana/Exports";
      steps.push(`write ${decode(headers!["x-export-name"]!)} to ${decode(headers!["x-export-folder"]!)}`);
      return "/written";
    });
    const outcome = await saveExportsToFolder([file("ä.png", "one"), file("b.png")], async () => {
      steps.push("before");
    });
    expect(outcome).toEqual({ saved: 2, folder: "/home/ana/Exports" });
    expect(steps).toEqual(["before", "write ä.png to /home/ana/Exports", "before", "write b.png to /home/ana/Exports"]);
    const body = invoke.mock.calls[1]![1] as ArrayBuffer;
    expect(new TextDecoder().decode(body)).toBe("one");
  });

  it("stops at the first failed write; earlier files stay written", async () => {
    let writes = 0;
    install(async (command) => {
      if (command === "choose_export_folder") return "/x";
      writes += 1;
      if (writes === 2) throw "Could not write b.png: No space left on device";
      return "/x/a.png";
    });
    await expect(saveExportsToFolder([file("a.png"), file("b.png"), file("c.png")])).rejects.toBe(
      "Could not write b.png: No space left on device",
    );
    expect(writes).toBe(2);
  });

  it("outside the application starts one browser download every 120 ms", async () => {
    vi.useFakeTimers();
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(`${this.download}@${Date.now() - start}`);
    });
    const created = vi.fn(() => "blob:x");
    const revoked = vi.fn();
    URL.createObjectURL = created;
    URL.revokeObjectURL = revoked;
    const start = Date.now();
    const outcome = await saveExportsToFolder([file("a.png"), file("b.png"), file("c.png")]);
    expect(outcome).toEqual({ saved: 3, folder: null });
    await vi.advanceTimersByTimeAsync(240);
    expect(clicked).toEqual(["a.png@0", "b.png@120", "c.png@240"]);
    expect(revoked).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(revoked).toHaveBeenCalledTimes(3);
  });
});

describe("saveExportsToDownloads", () => {
  it("asks for the Downloads folder with safe parts and writes into it", async () => {
    const invoke = install(async (command) =>
      command === "use_downloads_export_folder" ? "/home/ana/Downloads/Talvoy/My App-1/Media" : "/written",
    );
    const outcome = await saveExportsToDownloads(["My App/1", "Media"], [file("clip.mp4")]);
    expect(outcome).toEqual({ saved: 1, folder: "/home/ana/Downloads/Talvoy/My App-1/Media" });
    expect(invoke.mock.calls[0]!.slice(0, 2)).toEqual(["use_downloads_export_folder", { parts: ["My App-1", "Media"] }]);
    expect(invoke.mock.calls[1]![0]).toBe("write_export_file");
  });
});
