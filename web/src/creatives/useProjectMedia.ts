import { useEffect, useState } from "react";
import { useBackend } from "../backend/hooks";

/** One item of a project's media as the hosted backend lists it. */
export interface Material {
  _id?: string;
  id?: string;
  kind: "image" | "video" | "audio";
  url?: string;
  fileName?: string;
  width?: number;
  height?: number;
  size?: number;
  mimeType?: string;
  duration?: number;
  locale?: string;
  checksum?: string;
  posterTime?: number;
}

/** The project's media, followed live; empty while loading or when the list cannot be read. */
export function useProjectMedia(projectId: string): Material[] {
  const backend = useBackend();
  const [media, setMedia] = useState<Material[]>([]);
  useEffect(
    () =>
      backend.watch<Material[]>(
        "creatives:media",
        { projectId },
        (value) => setMedia(value ?? []),
        () => setMedia([]),
      ),
    [backend, projectId],
  );
  return media;
}
