import {
  useCallback,
  useEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
} from "react";
import { useMutation, useQuery } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { commands } from "../native/commands";
import { useSaveStatus } from "../project/public";
import {
  recordEdit,
  redo,
  startHistory,
  undo,
  type EditHistory,
} from "./editHistory";
import {
  SITE_CONFLICT_WARNING,
  SiteSaver,
  type DraftBody,
  type SiteState,
} from "./siteSaving";
import {
  emptyDraft,
  newSite,
  type SiteLocaleDraft,
  type SiteSettings,
} from "../shared/website/websiteModel";

export interface SiteRecord extends Partial<SiteSettings> {
  revision: number;
  previewToken?: string;
  published?: boolean;
  publishedRevision?: number | null;
}

export interface SiteAnswer {
  site: SiteRecord | null;
  locales: SiteLocaleDraft[];
  defaults: {
    appStoreUrl?: string;
    playStoreUrl?: string;
    iosBundleId?: string;
    androidPackage?: string;
  };
  publishedContent: {
    settings: SiteSettings;
    locales: SiteLocaleDraft[];
  } | null;
}

function settingsOf(site: SiteRecord): SiteSettings {
  const fresh = newSite();
  const settings: SiteSettings = {
    theme: site.theme ?? fresh.theme,
    sections: site.sections ?? [],
    links: site.links ?? {},
    appLinks: site.appLinks ?? {},
  };
  if (site.seo) settings.seo = site.seo;
  if (site.header) settings.header = site.header;
  return settings;
}

export function draftsOf(
  locales: readonly SiteLocaleDraft[],
): Record<string, DraftBody> {
  const drafts: Record<string, DraftBody> = {};
  for (const { locale, ...body } of locales) drafts[locale] = body;
  return drafts;
}

const EMPTY_BODY: DraftBody = (({ locale: _locale, ...body }) => body)(
  emptyDraft("xx"),
);

/**
 * The website editor's state: the settings and drafts with their undo history, loading from
 * the backend, continuous saving with revision checks and the fill-in of known defaults.
 */
export function useSiteEditor(projectId: string) {
  const answer = useQuery<SiteAnswer>("sites:get", { projectId });
  const sendSave = useMutation<{ revision: number }>("sites:save");
  const ensureToken = useMutation("sites:ensurePreviewToken");
  const { track } = useSaveStatus();
  const [history, setHistory] = useState<EditHistory<SiteState>>(() =>
    startHistory({ settings: newSite(), drafts: {} }),
  );
  const historyRef = useRef(history);
  historyRef.current = history;
  const [loaded, setLoaded] = useState(false);
  const [warning, setWarning] = useState<string | null>(null);
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const pointerGroup = useRef<object>({});

  const saver = useMemo(
    () =>
      new SiteSaver({
        state: () => historyRef.current.current,
        send: async (request) =>
          (await track(() => sendSave({ projectId, ...request }))).revision,
        onConflict: () => setWarning(SITE_CONFLICT_WARNING),
        onError: (error) => setWarning(failureMessage(error)),
        onChange: rerender,
      }),
    [projectId, sendSave, track],
  );
  useEffect(() => () => saver.dispose(), [saver]);
  useUnsavedWork(
    () => saver.hasUnsavedWork(),
    () => saver.save(),
    { flushOnUnmount: true },
  );

  const defaultsFilled = useRef(false);
  const teamIdAsked = useRef(false);

  // Fills an empty Team ID from the project's App Store key; not an undo step. Failures are quiet.
  const lookUpTeamId = async (settings: SiteSettings) => {
    const bundleId = settings.appLinks.iosBundleId?.trim();
    if (settings.appLinks.appleTeamId?.trim() || !bundleId) return;
    try {
      const credentialId = await commands().getAscProjectCredential(projectId);
      if (!credentialId) return;
      const teamId = await commands().ascTeamId({ credentialId, bundleId });
      const current = historyRef.current;
      if (!teamId || current.current.settings.appLinks.appleTeamId?.trim())
        return;
      const appLinks = {
        ...current.current.settings.appLinks,
        appleTeamId: teamId,
      };
      const updated = {
        ...current.current,
        settings: { ...current.current.settings, appLinks },
      };
      historyRef.current = { ...current, current: updated };
      setHistory(historyRef.current);
      saver.markSettings();
    } catch {
      // The Team ID can still be typed.
    }
  };
  // Every answer that shows the site without a preview token asks for one, also after the
  // first save of a new site, whose answers the loading below ignores.
  const tokenAsked = useRef(false);
  useEffect(() => {
    if (!answer?.site || answer.site.previewToken || tokenAsked.current) return;
    tokenAsked.current = true;
    void ensureToken({ projectId }).catch(() => {
      tokenAsked.current = false;
    });
  }, [answer, ensureToken, projectId]);

  useEffect(() => {
    if (!answer) return;
    const known =
      loaded &&
      (saver.hasUnsavedWork() || answer.site?.revision === saver.revision);
    if (known) return;
    saver.setRevision(answer.site?.revision ?? 0);
    let settings = answer.site ? settingsOf(answer.site) : newSite();
    if (!answer.site) saver.markSettings();
    const drafts = draftsOf(answer.locales);
    let next = startHistory<SiteState>({ settings, drafts });
    if (!defaultsFilled.current) {
      defaultsFilled.current = true;
      const filled = withDefaults(settings, answer.defaults);
      if (filled !== settings) {
        settings = filled;
        next = recordEdit(next, { settings, drafts }, {}, Date.now());
        saver.markSettings();
      }
    }
    historyRef.current = next;
    setHistory(next);
    if (!teamIdAsked.current) {
      teamIdAsked.current = true;
      void lookUpTeamId(settings);
    }
    setLoaded(true);
    // Each answer of the query is taken once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [answer]);

  const group = () => {
    const active =
      typeof document !== "undefined" ? document.activeElement : null;
    return active instanceof HTMLInputElement ||
      active instanceof HTMLTextAreaElement
      ? active
      : pointerGroup.current;
  };

  const apply = useCallback((next: EditHistory<SiteState>) => {
    historyRef.current = next;
    setHistory(next);
  }, []);

  const editSettings = useCallback(
    (change: (settings: SiteSettings) => SiteSettings) => {
      const current = historyRef.current.current;
      apply(
        recordEdit(
          historyRef.current,
          { ...current, settings: change(current.settings) },
          group(),
          Date.now(),
        ),
      );
      saver.markSettings();
    },
    [apply, saver],
  );

  const editDraft = useCallback(
    (locale: string, change: (draft: DraftBody) => DraftBody) => {
      const current = historyRef.current.current;
      const draft = change(current.drafts[locale] ?? EMPTY_BODY);
      const drafts = { ...current.drafts, [locale]: draft };
      apply(
        recordEdit(
          historyRef.current,
          { ...current, drafts },
          group(),
          Date.now(),
        ),
      );
      saver.markLocales([locale]);
    },
    [apply, saver],
  );

  const editWhole = useCallback(
    (next: SiteState) => {
      const before = historyRef.current.current;
      apply(recordEdit(historyRef.current, next, {}, Date.now()));
      saver.markSettings();
      saver.markLocales(
        new Set([...Object.keys(before.drafts), ...Object.keys(next.drafts)]),
      );
    },
    [apply, saver],
  );

  const move = useCallback(
    (step: typeof undo) => {
      const before = historyRef.current.current;
      const next = step(historyRef.current);
      if (next === historyRef.current) return;
      apply(next);
      saver.markSettings();
      saver.markLocales(
        new Set([
          ...Object.keys(before.drafts),
          ...Object.keys(next.current.drafts),
        ]),
      );
    },
    [apply, saver],
  );

  return {
    answer,
    loaded,
    state: history.current,
    canUndo: history.past.length > 0,
    canRedo: history.future.length > 0,
    revision: saver.revision,
    saver,
    warning,
    editSettings,
    editDraft,
    editWhole,
    undo: () => move(undo),
    redo: () => move(redo),
    /** A pointer press inside the view starts a new undo step. */
    newPointerGroup: () => {
      pointerGroup.current = {};
    },
  };
}

/** Empty store addresses, bundle id and package taken from the backend's defaults. */
export function withDefaults(
  settings: SiteSettings,
  defaults: SiteAnswer["defaults"],
): SiteSettings {
  const links = { ...settings.links };
  const appLinks = { ...settings.appLinks };
  let changed = false;
  const fill = <T extends Record<string, unknown>>(
    target: T,
    key: keyof T & string,
    value: string | undefined,
  ) => {
    if (value?.trim() && !(target[key] as string | undefined)?.trim()) {
      (target as Record<string, unknown>)[key] = value.trim();
      changed = true;
    }
  };
  fill(links, "appStoreUrl", defaults.appStoreUrl);
  fill(links, "playStoreUrl", defaults.playStoreUrl);
  fill(appLinks, "iosBundleId", defaults.iosBundleId);
  fill(appLinks, "androidPackage", defaults.androidPackage);
  return changed ? { ...settings, links, appLinks } : settings;
}
