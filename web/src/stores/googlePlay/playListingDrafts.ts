// The drafts of a Google Play listing, one per language: the stored rows, local edits over them, and
// the autosave that sends every unsaved language in parallel.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../../backend/api";
import { useQuery } from "../../backend/hooks";
import type { PlayListingLocale, PlayListingRow } from "../../backend/storeRecords";
import { isSavablePlayDraft, newPlayListing } from "../../shared/stores/playListingRules";
import type { StoreBackend } from "../../shared/stores/storeBackend";
import { toPlayLocale, toPlayLocales } from "../../shared/stores/storeLocales";
import { useUnsavedWork } from "../../shared/ui/unsavedWork";
import type { UiProject } from "../../store/uiStore";
import type { Activity } from "./playListingActivity";

export const AUTOSAVE_DELAY_MS = 700;

export interface PlayListingDraftsOptions {
  project: UiProject;
  sb: StoreBackend;
  /** What the editor is busy with: a save waits until it is done. */
  activity: Activity;
  setActivity: (activity: Activity) => void;
  showError: (error: unknown) => void;
}

export function usePlayListingDrafts({ project, sb, activity, setActivity, showError }: PlayListingDraftsOptions) {
  const projectId = project.id;
  const rows = useQuery<PlayListingRow[]>(api.playListings.byProject, { projectId });
  const [local, setLocal] = useState<Record<string, PlayListingLocale>>({});
  const [unsaved, setUnsaved] = useState<ReadonlySet<string>>(new Set());

  const projectLocales = useMemo(() => toPlayLocales(project.locales ?? []), [project.locales]);
  const rowsByLocale = useMemo(() => new Map((rows ?? []).map((r) => [r.locale, r])), [rows]);
  const unsavedRef = useRef(unsaved);
  unsavedRef.current = unsaved;

  // Stored rows are the truth for every language without unsaved changes.
  useEffect(() => {
    if (!rows) return;
    setLocal((current) => {
      const next = { ...current };
      for (const row of rows) if (!unsaved.has(row.locale)) next[row.locale] = row.draft;
      if (Object.keys(next).length === 0) for (const code of projectLocales) next[code] = newPlayListing(code, project.name);
      return next;
    });
  }, [rows, unsaved, projectLocales, project.name]);

  const locales = useMemo(() => {
    const listed: string[] = [];
    for (const code of [...projectLocales, ...Object.keys(local), ...rowsByLocale.keys()]) if (!listed.includes(code)) listed.push(code);
    return listed;
  }, [projectLocales, local, rowsByLocale]);
  const draftOf = useCallback(
    (code: string) => local[code] ?? rowsByLocale.get(code)?.draft ?? newPlayListing(code, project.name),
    [local, rowsByLocale, project.name],
  );
  const source = toPlayLocale(project.primaryLocale ?? "") ?? locales[0] ?? "en-US";

  const markUnsaved = useCallback((codes: readonly string[]) => setUnsaved((current) => new Set([...current, ...codes])), []);

  // Saving: every unsaved language whose draft may be sent, in parallel. A language stays unsaved
  // when its draft changed while the save ran, or when its save failed.
  const latestLocal = useRef(local);
  latestLocal.current = local;
  const saving = useRef(false);
  // Counts finished saves, so that a save that failed is tried again 700 ms after it ended.
  const [savesEnded, setSavesEnded] = useState(0);
  const saveNow = useCallback(async () => {
    if (saving.current) return;
    const pending = [...unsavedRef.current].flatMap((code) => {
      const draft = latestLocal.current[code];
      return draft && isSavablePlayDraft(draft) ? [{ code, draft, sent: JSON.stringify(draft) }] : [];
    });
    if (pending.length === 0) return;
    saving.current = true;
    setActivity("save");
    try {
      await Promise.all(
        pending.map(async ({ code, draft, sent }) => {
          try {
            await sb.savePlayDraft({ projectId, locale: code, expectedRevision: rowsByLocale.get(code)?.revision ?? 0, draft });
          } catch (e) {
            showError(e);
            return;
          }
          if (JSON.stringify(latestLocal.current[code]) !== sent) return;
          setUnsaved((current) => {
            const next = new Set(current);
            next.delete(code);
            return next;
          });
        }),
      );
    } finally {
      saving.current = false;
      setActivity(null);
      setSavesEnded((n) => n + 1);
    }
  }, [sb, projectId, rowsByLocale, showError, setActivity]);

  useEffect(() => {
    if (activity !== null || unsaved.size === 0) return;
    const timer = setTimeout(() => void saveNow(), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [activity, unsaved, local, rows, savesEnded, saveNow]);

  useUnsavedWork(
    () => saving.current || [...unsavedRef.current].some((code) => latestLocal.current[code] !== undefined),
    () => saveNow(),
    { flushOnUnmount: true },
  );

  return { rows, rowsByLocale, setLocal, unsaved, setUnsaved, locales, draftOf, source, markUnsaved };
}
