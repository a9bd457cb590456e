import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../native/client";
import type { LocalBuild } from "../native/types";

/** The recent builds of a kind in the project folder, searched when active and on every window focus. */
export function useLocalBuilds(folder: string | null | undefined, kind: "ipa" | "aab", active: boolean): { builds: LocalBuild[]; refresh: () => void } {
  const [found, setFound] = useState<{ folder: string; builds: LocalBuild[] } | null>(null);
  const folderRef = useRef(folder);
  folderRef.current = folder;

  const refresh = useCallback(() => {
    const root = folderRef.current;
    if (!root) return;
    client.findLocalBuilds({ root, downloads: false, kind }).then(
      (builds) => folderRef.current === root && setFound({ folder: root, builds }),
      () => folderRef.current === root && setFound({ folder: root, builds: [] }),
    );
  }, [kind]);

  useEffect(() => {
    if (!active || !folder) return;
    refresh();
    window.addEventListener("focus", refresh);
    return () => window.removeEventListener("focus", refresh);
  }, [active, folder, refresh]);

  const builds = folder && found?.folder === folder ? found.builds : NO_BUILDS;
  return { builds, refresh };
}

const NO_BUILDS: LocalBuild[] = [];
