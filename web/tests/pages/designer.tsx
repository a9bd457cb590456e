// The designer on its own for the browser test: an in-page bridge standing in for the desktop
// shell (export folder and file writes recorded) and the fake backend's design rows.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/creative/fonts";
import { BackendContext } from "../../src/backend/hooks";
import { createFakeBackend } from "../../src/backend/fakeBackend";
import { createCreativeStore } from "../../src/backend/fakeCreative";
import { EditorWorkspace } from "../../src/creative/designer/EditorWorkspace";
import { confirmLeave } from "../../src/frame/unsavedWork";
import { uiStore } from "../../src/store/uiStore";

interface WrittenFile {
  folder: string;
  name: string;
  bytes: number[];
}

const written: WrittenFile[] = [];
const fromBase64 = (text: string) => new TextDecoder().decode(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));

window.__TALVOY_BRIDGE__ = {
  async invoke(command, payload, headers) {
    if (command === "choose_export_folder") return "/exports";
    if (command === "write_export_file") {
      const bytes = new Uint8Array(payload as ArrayBuffer);
      written.push({ folder: fromBase64(headers?.["x-export-folder"] ?? ""), name: fromBase64(headers?.["x-export-name"] ?? ""), bytes: [...bytes] });
      return "/exports/file";
    }
    return null;
  },
  registerCallback: () => 1,
  unregisterCallback: () => {},
};

const params = new URLSearchParams(location.search);
const target = params.get("target") ?? "windows-16-9";
const { store: rows, handlers } = createCreativeStore();
const backend = createFakeBackend(handlers);
handlers.mutations!["designs:create"]!({
  projectId: "p1",
  name: "Demo",
  document: {
    schemaVersion: 1,
    id: "doc1",
    projectId: "p1",
    locale: "en-US",
    target,
    theme: { colors: ["#101827"], headlineFont: "Inter", bodyFont: "Inter", cornerRadius: 40 },
    shelf: { elements: [], revision: 0 },
    artboards: ["One", "Two"].map((name, i) => ({
      id: `board${i + 1}`,
      name,
      width: 3840,
      height: 2160,
      background: { kind: "solid", color: "#101827" },
      elements: [],
      revision: 0,
    })),
  },
});
// One red picture in the project's library, for the assets panel.
const picture = document.createElement("canvas");
[picture.width, picture.height] = [400, 200];
const paint = picture.getContext("2d")!;
paint.fillStyle = "#ff0000";
paint.fillRect(0, 0, 400, 200);
paint.fillStyle = "#00aa00";
paint.fillRect(0, 0, 400, 200);
rows.assets.set("store-green", { _id: "store-green", projectId: "p1", kind: "screenshot", origin: "asc", locale: "en-US", order: 0, fileName: "green.png", width: 400, height: 200, url: picture.toDataURL("image/png") });
paint.fillStyle = "#ff0000";
paint.fillRect(0, 0, 400, 200);
rows.assets.set("asset-red", { _id: "asset-red", projectId: "p1", kind: "image", fileName: "red.png", width: 400, height: 200, createdAt: 1, url: picture.toDataURL("image/png") });
uiStore.getState().addProject({ id: "p1", name: "Demo", updatedAt: 0, targets: [target], primaryLocale: "en-US", document: null, documentHydrated: false });
uiStore.getState().openProject("p1");

declare global {
  interface Window {
    designerTest: { rows: typeof rows; written: WrittenFile[]; document: () => unknown; leave: () => Promise<boolean> };
  }
}
window.designerTest = { rows, written, document: () => uiStore.getState().projects[0]?.document, leave: () => confirmLeave("quit") };

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BackendContext.Provider value={backend}>
      <EditorWorkspace motionMode={params.get("motion") === "1"} />
    </BackendContext.Provider>
  </StrictMode>,
);
