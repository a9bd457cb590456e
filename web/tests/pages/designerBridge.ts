// What the desktop shell's bridge answers on the designer's test page (designer.html installs the
// bridge itself, before any module loads): the export folder and file writes and the installer's
// config reads and writes are recorded.

import type { TalvoyBridge } from "../../src/native/bridge";

export interface WrittenFile {
  folder: string;
  name: string;
  /** The file's bytes (left out on the benchmark's "?bench" page, which only times the writes). */
  bytes: number[];
  size: number;
  /** performance.now() when the file was handed over. */
  at: number;
}

const keepBytes = !new URLSearchParams(location.search).has("bench");

export const written: WrittenFile[] = [];
export const installed: { root: string; files: { path: string; text?: string }[] }[] = [];
const fromBase64 = (text: string) => new TextDecoder().decode(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));

declare global {
  interface Window {
    designerBridge: Pick<TalvoyBridge, "invoke">;
  }
}

window.designerBridge = {
  async invoke(command, payload, headers) {
    if (command === "choose_export_folder") return "/exports";
    // "?folder" links the project to "/work/app", whose installer config is a Tauri 2 one.
    if (command === "read_installer_configs") return [{ path: "src-tauri/tauri.conf.json", content: '{\n\t"bundle": {}\n}\n' }];
    if (command === "write_splash_files") {
      installed.push(payload as { root: string; files: { path: string }[] });
      return null;
    }
    if (command === "write_export_file") {
      const bytes = new Uint8Array(payload as ArrayBuffer);
      written.push({ folder: fromBase64(headers?.["x-export-folder"] ?? ""), name: fromBase64(headers?.["x-export-name"] ?? ""), bytes: keepBytes ? [...bytes] : [], size: bytes.length, at: performance.now() });
      return "/exports/file";
    }
    return null;
  },
};
