// The drafts of an App Store listing, one per language: the stored rows, local edits over them, and
// the autosave of the edited languages whose drafts may be saved.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "../backend/api";
import { useQuery } from "../backend/hooks";
import type { StoreListingRow } from "../backend/storeRecords";
import type { ListingLocale } from "../native/types";
import type { UiProject } from "../store/uiStore";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { blankListing, effectiveListing, isSavableDraft, sameListing } from "../shared/stores/listingRules";
import type { StoreBackend } from "../shared/stores/storeBackend";
import { toAppStoreLocale, toAppStoreLocales } from "../shared/stores/storeLocales";

export const AUTOSAVE_DELAY_MS = 700;

export interface ListingDraftsOptions {
  project: UiProject;
  sb: StoreBackend;
  /** Whether the app has no released version yet (its drafts leave "What's new" out). */
  firstVersion: boolean;
  showError: (error: unknown) => void;
}

export function useAscListingDrafts({ project, sb, firstVersion, showError }: ListingDraftsOptions) {
  const projectId = project.id;
  const rows = useQuery<StoreListingRow[]>(api.storeListings.byProject, { projectId });
  const [local, setLocal] = useState<Record<string, ListingLocale>>({});
  const [edited, setEdited] = useState<ReadonlySet<string>>(new Set());
  const [changes, setChanges] = useState(0);
  const [failedChange, setFailedChange] = useState(-1);

  // Rows replace local drafts of locales without unsaved edits; blank drafts when nothing is stored.
  const rowsByLocale = useMemo(() => new Map((rows ?? []).map((r) => [r.locale, r])), [rows]);
  const editedRef = useRef(edited);
  editedRef.current = edited;
  useEffect(() => {
    if (!rows) return;
    setLocal((current) => {
      const next = { ...current };
      for (const row of rows) if (!editedRef.current.has(row.locale)) next[row.locale] = row.draftV2;
      if (rows.length === 0 && Object.keys(current).length === 0) {
        for (const code of toAppStoreLocales(project.locales ?? [])) next[code] = blankListing(code, project.name);
      }
      return next;
    });
  }, [rows, project.locales, project.name]);

  const locales = useMemo(() => {
    const listed: string[] = [];
    for (const code of [...toAppStoreLocales(project.locales ?? []), ...Object.keys(local), ...rowsByLocale.keys()]) {
      if (!listed.includes(code)) listed.push(code);
    }
    return listed;
  }, [project.locales, local, rowsByLocale]);
  const primary = toAppStoreLocale(project.primaryLocale ?? "") ?? locales[0] ?? "en-US";
  const draftOf = useCallback(
    (code: string) => local[code] ?? rowsByLocale.get(code)?.draftV2 ?? blankListing(code, project.name),
    [local, rowsByLocale, project.name],
  );
  const effective = useCallback((code: string) => effectiveListing(draftOf(code), firstVersion), [draftOf, firstVersion]);

  const markEdited = useCallback((codes: readonly string[]) => {
    setEdited((current) => new Set([...current, ...codes]));
    setChanges((n) => n + 1);
  }, []);

  // Autosave: the edited locales whose drafts may be saved, 700 ms after the last change.
  // Saving runs beside the other work (a pull, AI texts), so it keeps its own mark.
  const [saving, setSaving] = useState(false);
  const latestLocal = useRef(local);
  latestLocal.current = local;
  const saveNow = useCallback(async () => {
    const pending = [...editedRef.current].filter((code) => latestLocal.current[code] && isSavableDraft(effective(code)));
    if (pending.length === 0) return;
    const saved = pending.map((code) => ({ code, draft: effective(code) }));
    const at = changes;
    setSaving(true);
    try {
      for (const { code, draft } of saved) {
        await sb.saveDraft({ projectId, locale: code, expectedRevision: rowsByLocale.get(code)?.revision ?? 0, draft });
      }
      setEdited((current) => {
        const next = new Set(current);
        for (const { code, draft } of saved) {
          const now = latestLocal.current[code];
          if (now && sameListing(effectiveListing(now, firstVersion), draft)) next.delete(code);
        }
        return next;
      });
    } catch (e) {
      setFailedChange(at);
      showError(e);
    } finally {
      setSaving(false);
    }
  }, [effective, changes, sb, projectId, rowsByLocale, firstVersion, showError]);

  useEffect(() => {
    if (saving || changes === failedChange) return;
    const due = [...edited].some((code) => local[code] && isSavableDraft(effective(code)));
    if (!due) return;
    const timer = setTimeout(() => void saveNow(), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [saving, changes, failedChange, edited, local, effective, saveNow]);

  useUnsavedWork(
    () => saving || [...editedRef.current].some((code) => latestLocal.current[code] !== undefined),
    () => saveNow(),
    { flushOnUnmount: true },
  );

  return { rows, rowsByLocale, local, setLocal, edited, setEdited, locales, primary, draftOf, effective, markEdited, saveNow };
}
