// Records of a project's media as the hosted backend lists them for the video editor.

/** One item of a project's media list. */
export interface MediaItem {
  _id: string;
  kind: "image" | "screenshot" | "render" | "video" | "audio";
  url?: string;
  missing?: boolean;
  fileName: string;
  mimeType: string;
  size?: number;
  width?: number;
  height?: number;
  duration?: number;
}
