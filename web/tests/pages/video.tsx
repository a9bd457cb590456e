// The video editor on its own for the browser test, on the demonstration backend. With
// "?bridge=1" an in-page stand-in of the desktop shell records the native calls and hands
// every streamed frame to the test; "&hang=1" makes the frame stream stop answering, as a window
// killed during an export leaves it. "?keep=1" keeps the backend's writes across reloads.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/creative/fonts";
import { BackendContext } from "../../src/backend/hooks";
import { createRecordsBackend, sampleProjectRecords } from "../../src/backend/demoBackend";
import { VideoEditor } from "../../src/creative/video/VideoEditor";
import { keepWrites } from "../../src/backend/keptWrites";
import type { VideoStore } from "../../src/creative/video/editorDocument";

interface NativeCall {
  command: string;
  args: Record<string, unknown>;
  videoId?: string;
}

declare global {
  interface Window {
    videoTest: { calls: NativeCall[] };
    /** Given by the test: receives each streamed frame as base64. */
    saveVideoFrame?: (jobId: string, base64: string) => Promise<void>;
  }
}

const calls: NativeCall[] = [];
window.videoTest = { calls };
const params = new URLSearchParams(location.search);

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

if (params.get("bridge") === "1") {
  let frames = 0;
  window.__TALVOY_BRIDGE__ = {
    async invoke(command, payload, headers) {
      if (command === "push_creative_frame") {
        const id = headers?.["x-video-id"] ?? "";
        calls.push({ command, args: {}, videoId: id });
        frames++;
        if (params.get("hang") === "1") await new Promise(() => {});
        await window.saveVideoFrame?.(id, base64(new Uint8Array(payload as ArrayBuffer)));
        return null;
      }
      calls.push({ command, args: (payload ?? {}) as Record<string, unknown> });
      if (command === "plugin:event|listen") return calls.length;
      if (command === "choose_export_folder") return "/exports";
      if (command === "finish_creative_stream") {
        const id = String((payload as { id: string }).id);
        return { id, size: frames, checksum: "0".repeat(64), mimeType: "video/mp4" };
      }
      return null;
    },
    registerCallback: () => 1,
    unregisterCallback: () => {},
  };
}

/** A picture the frame renderer can decode (the sample pictures are SVG). */
function phonePicture(): string {
  const canvas = document.createElement("canvas");
  canvas.width = 1200;
  canvas.height = 800;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#0f766e";
  ctx.fillRect(0, 0, 1200, 800);
  ctx.fillStyle = "#fde68a";
  ctx.fillRect(420, 120, 360, 560);
  return canvas.toDataURL("image/png");
}

const records = createRecordsBackend({
  workspace: { _id: "demo-workspace", name: "Demo workspace" },
  user: { _id: "demo-user", heardFrom: "google" },
  projects: sampleProjectRecords(),
  images: [{ _id: "phone-shot", projectId: "demo-project-1", kind: "screenshot", fileName: "phone.png", url: phonePicture() }],
});
const backend = params.get("keep") === "1" ? keepWrites(records, "video-page", localStorage, "video-page-writes") : records;
const store = (params.get("store") ?? "play") as VideoStore;
const project = { id: "demo-project-1", primaryLanguage: "en-US", languages: ["en-US", "de-DE"] };

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BackendContext.Provider value={backend}>
      <VideoEditor store={store} {...(store === "apple" ? { purpose: "preview" as const } : {})} project={project} />
    </BackendContext.Provider>
  </StrictMode>,
);
