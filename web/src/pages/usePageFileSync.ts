import { useCallback, useEffect, useRef, useState } from "react";
import { useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { commands } from "../native/commands";
import type { PageRecord, PageSaver } from "./documentSaving";
import { cleanDocumentText } from "./pageBlanks";
import {
  composeFile,
  composeHeader,
  contentHash,
  createdFileContent,
  normaliseLinkPath,
  pushIfFileUnchanged,
  stripHeader,
  syncState,
  type SyncState,
} from "./pageFileSync";

export type SyncBusy = "read" | "push" | "link" | null;

export interface PageFileSync {
  state: SyncState;
  filePath: string | undefined;
  exists: boolean;
  busy: SyncBusy;
  error: string | null;
  refresh: () => Promise<void>;
  pull: () => void;
  push: () => Promise<void>;
  link: (path: string) => Promise<void>;
  create: () => Promise<void>;
}

export interface PageFileSyncInput {
  projectId: string;
  kind: string;
  kindLabel: string;
  projectName: string;
  folder: string | undefined;
  page: PageRecord | undefined;
  saver: PageSaver;
  /** Names of the blanks the project answers. */
  known: readonly string[];
}

/**
 * Keeps a document and a Markdown file in the app's folder in step: reads the file on opening
 * and on focus, pulls or pushes when only one side changed, and leaves a conflict to the user.
 */
export function usePageFileSync(input: PageFileSyncInput): PageFileSync {
  const { projectId, kind, folder, saver } = input;
  const setFilePath = useMutation("pages:setFilePath");
  const markSynced = useMutation("pages:markSynced");
  const [linkedPath, setLinkedPath] = useState<string | undefined>(undefined);
  const filePath = linkedPath ?? input.page?.filePath;
  // The file's text without its header: undefined until read, null when there is no file.
  const [fileSide, setFileSide] = useState<string | null | undefined>(
    undefined,
  );
  const [busy, setBusyState] = useState<SyncBusy>(null);
  // Reads and writes under way: the automatic sync waits until none is, since one that ends must
  // not clear the busy mark of another (a create's own read and write outlast the read its new
  // link starts, and a second write then could land after someone else's edit of the file).
  const running = useRef<SyncBusy[]>([]);
  const setBusy = useCallback((next: SyncBusy) => {
    if (next !== null) running.current.push(next);
    else running.current.pop();
    setBusyState(next ?? running.current.at(-1) ?? null);
  }, []);
  const [error, setError] = useState<string | null>(null);
  const [syncedHash, setSyncedHash] = useState<string | undefined>(undefined);
  const failedAt = useRef<string | null>(null);
  const latest = useRef(input);
  latest.current = input;

  useEffect(() => {
    setLinkedPath(undefined);
    setSyncedHash(undefined);
  }, [input.page?.filePath, input.page?.syncedHash]);

  const known = saver.pendingHash ?? syncedHash ?? input.page?.syncedHash;
  const state: SyncState =
    filePath && fileSide === undefined
      ? "unlinked"
      : syncState({
          filePath,
          fileSide: fileSide ?? null,
          page: saver.draft.markdown,
          syncedHash: known,
        });

  const readFile = useCallback(
    async (path: string): Promise<string | null> => {
      const file = await commands().readProjectFile({ root: folder!, path });
      return file.exists ? (file.content ?? "") : null;
    },
    [folder],
  );

  const refresh = useCallback(async () => {
    if (!folder || !filePath) {
      setFileSide(undefined);
      return;
    }
    setBusy("read");
    try {
      const text = await readFile(filePath);
      setFileSide(text === null ? null : stripHeader(text));
      setError(null);
    } catch (e) {
      setFileSide(undefined);
      setError(failureMessage(e));
    } finally {
      setBusy(null);
    }
  }, [folder, filePath, readFile, setBusy]);

  useEffect(() => {
    void refresh();
    const onFocus = () => void refresh();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [refresh]);

  const pull = useCallback(() => {
    if (fileSide == null) return;
    saver.pendingHash = contentHash(fileSide);
    saver.edit({ markdown: cleanDocumentText(fileSide) });
  }, [fileSide, saver]);

  /** Writes `markdown` under a fresh header unless the file changed since it was read. */
  const pushText = useCallback(
    async (path: string, markdown: string, seen: string | null) => {
      const { kindLabel, projectName, known: blanks } = latest.current;
      const composed = composeFile(
        composeHeader(kindLabel, projectName, blanks),
        markdown,
      );
      setBusy("push");
      try {
        const result = await pushIfFileUnchanged(
          {
            read: () => readFile(path),
            write: async (content) => {
              await commands().writeProjectFile({
                root: folder!,
                path,
                content,
              });
            },
          },
          seen,
          composed,
        );
        if (!result.written) {
          setFileSide(result.fileSide);
          return false;
        }
        const hash = contentHash(markdown);
        await markSynced({ projectId, kind, hash });
        setSyncedHash(hash);
        setFileSide(stripHeader(composed));
        setError(null);
        return true;
      } finally {
        setBusy(null);
      }
    },
    [folder, kind, markSynced, projectId, readFile, setBusy],
  );

  const push = useCallback(async () => {
    if (!filePath || fileSide === undefined) return;
    try {
      await pushText(filePath, saver.draft.markdown, fileSide);
    } catch (e) {
      setError(failureMessage(e));
    }
  }, [filePath, fileSide, pushText, saver]);

  const link = useCallback(
    async (path: string) => {
      const stored = normaliseLinkPath(path);
      setBusy("link");
      try {
        await setFilePath({ projectId, kind, filePath: stored });
        setLinkedPath(stored);
        setFileSide(undefined);
        setError(null);
      } catch (e) {
        setError(failureMessage(e));
      } finally {
        setBusy(null);
      }
    },
    [kind, projectId, setBusy, setFilePath],
  );

  const create = useCallback(async () => {
    const path = filePath ?? `docs/${kind}.md`;
    const content = createdFileContent(
      saver.draft.markdown,
      saver.draft.title || latest.current.kindLabel,
    );
    setBusy("link");
    try {
      if (!filePath) {
        await setFilePath({ projectId, kind, filePath: path });
        setLinkedPath(path);
      }
      const seen = await readFile(path);
      await pushText(path, content, seen === null ? null : stripHeader(seen));
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setBusy(null);
    }
  }, [filePath, kind, projectId, pushText, readFile, saver, setBusy, setFilePath]);

  // Automatic sync: only one side changed, nothing runs and the page is saved.
  const automatic = useRef(false);
  useEffect(() => {
    if (busy || running.current.length > 0 || automatic.current || saver.state !== "saved") return;
    if (state !== "file-ahead" && state !== "page-ahead" && state !== "missing")
      return;
    const key = `${state}:${known}:${fileSide ?? ""}:${saver.draft.markdown}`;
    if (failedAt.current === key) return;
    if (state === "file-ahead") {
      pull();
      return;
    }
    if (!saver.draft.markdown.trim() || !filePath) return;
    automatic.current = true;
    void pushText(filePath, saver.draft.markdown, fileSide ?? null)
      .catch((e: unknown) => {
        failedAt.current = key;
        setError(failureMessage(e));
      })
      .finally(() => {
        automatic.current = false;
      });
  });

  return {
    state,
    filePath,
    exists: fileSide !== null && fileSide !== undefined,
    busy,
    error,
    refresh,
    pull,
    push,
    link,
    create,
  };
}
