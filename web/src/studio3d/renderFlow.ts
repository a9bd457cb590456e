// "Render": the picture and its screen overlay at the output size, both uploaded together and
// registered as one render of the scene's revision.
import type { StoredObject } from "../uploads/r2Uploads";
import { overlayFileName, pngSize, renderFileName, UNEXPECTED_SIZE } from "./renderOutput";

export interface RenderFlowDeps {
  renderPng(width: number, height: number): Promise<Blob>;
  renderScreenOverlay(width: number, height: number): Promise<Blob>;
  upload(fileName: string, body: Blob): Promise<StoredObject>;
  registerRender(args: Record<string, unknown>): Promise<unknown>;
}

export interface RenderResult {
  fileName: string;
  picture: Blob;
}

async function checkSize(blob: Blob, width: number, height: number) {
  const size = pngSize(new Uint8Array(await blob.slice(0, 24).arrayBuffer()));
  if (!size || size.width !== width || size.height !== height) throw new Error(UNEXPECTED_SIZE);
}

export async function renderScene(
  deps: RenderFlowDeps,
  scene: { sceneId: string; name: string; revision: number; width: number; height: number },
): Promise<RenderResult> {
  const { width, height } = scene;
  const picture = await deps.renderPng(width, height);
  const overlay = await deps.renderScreenOverlay(width, height);
  await checkSize(picture, width, height);
  await checkSize(overlay, width, height);
  const fileName = renderFileName(scene.name, scene.revision);
  const [main, screen] = await Promise.all([deps.upload(fileName, picture), deps.upload(overlayFileName(fileName), overlay)]);
  await deps.registerRender({
    sceneId: scene.sceneId,
    sceneRevision: scene.revision,
    objectKey: main.objectKey,
    width,
    height,
    size: main.size,
    fileName: main.fileName,
    checksum: main.checksum,
    mimeType: main.mimeType,
    screenOverlayObjectKey: screen.objectKey,
    screenOverlaySize: screen.size,
    screenOverlayChecksum: screen.checksum,
    screenOverlayFileName: screen.fileName,
    screenOverlayMimeType: screen.mimeType,
    renderOverrides: { displayAssets: {} },
  });
  return { fileName, picture };
}
