import { base64Utf8, invokeRaw } from "./invoke";

// The four commands whose bulk bytes travel as the raw request body; their texts go in headers.

export interface ImageDetails {
  width: number;
  height: number;
  mimeType: string;
}

const bodyOf = (bytes: ArrayBuffer | Uint8Array): ArrayBuffer =>
  bytes instanceof ArrayBuffer ? bytes : (bytes.slice().buffer as ArrayBuffer);

/** The optimised image (WebP), or null when the answer is not a non-empty byte buffer. */
export async function optimizeImage(bytes: ArrayBuffer | Uint8Array): Promise<ArrayBuffer | null> {
  const answer = await invokeRaw<unknown>("optimize_image", bodyOf(bytes));
  return answer instanceof ArrayBuffer && answer.byteLength > 0 ? answer : null;
}

/** Writes an exported file into a folder; the name and folder travel as base64 of their UTF-8 text. */
export function writeExportFile(bytes: ArrayBuffer | Uint8Array, folder: string, name: string): Promise<string> {
  return invokeRaw<string>("write_export_file", bodyOf(bytes), {
    "x-export-name": base64Utf8(name),
    "x-export-folder": base64Utf8(folder),
  });
}

/** Passes one JPEG frame to the video job's stream; the job identifier travels as is. */
export async function pushCreativeFrame(jpeg: ArrayBuffer | Uint8Array, videoId: string): Promise<void> {
  await invokeRaw("push_creative_frame", bodyOf(jpeg), { "x-video-id": videoId });
}

export function mcpInspectImage(bytes: ArrayBuffer | Uint8Array): Promise<ImageDetails> {
  return invokeRaw<ImageDetails>("mcp_inspect_image", bodyOf(bytes));
}
