// What the Google Play editor does to a listing's texts besides typing them: a conflict resolved,
// the texts translated from the design's language, a language added (and translated), AI texts.
import { GENERATE_LIMITS_ERROR, generatedPlayCopy, newPlayListing, TRANSLATED_FIELDS, withAddedLocale } from "../../shared/stores/playListingRules";
import type { StoreBackend } from "../../shared/stores/storeBackend";
import { playLocaleName } from "../../shared/stores/storeLocales";
import { uiStore, type UiProject } from "../../store/uiStore";
import type { Activity, Message } from "./playListingActivity";
import type { usePlayListingDrafts } from "./playListingDrafts";

function artboardCount(document: unknown): number {
  const artboards = (document as { artboards?: { excluded?: boolean }[] } | null)?.artboards;
  return Array.isArray(artboards) && artboards.length > 0 ? artboards.filter((a) => !a.excluded).length : 5;
}

export interface PlayListingTextsOptions {
  project: UiProject;
  sb: StoreBackend;
  drafts: Pick<ReturnType<typeof usePlayListingDrafts>, "rowsByLocale" | "setLocal" | "setUnsaved" | "draftOf" | "source" | "markUnsaved">;
  active: string;
  setActive: (code: string) => void;
  setActivity: (activity: Activity) => void;
  setMessage: (message: Message) => void;
  showError: (error: unknown) => void;
}

export function playListingTexts({ project, sb, drafts, active, setActive, setActivity, setMessage, showError }: PlayListingTextsOptions) {
  const projectId = project.id;
  const { rowsByLocale, setLocal, setUnsaved, draftOf, source, markUnsaved } = drafts;

  // Conflicts: the chosen side's draft becomes the saved local draft.
  const resolve = async (field: string, resolution: "local" | "remote") => {
    try {
      const { draft } = await sb.resolvePlayConflict({ projectId, locale: active, field, resolution });
      setLocal((current) => ({ ...current, [active]: draft }));
      setUnsaved((current) => new Set([...current].filter((c) => c !== active)));
    } catch (e) {
      showError(e);
    }
  };

  const translateTexts = async (targets: readonly string[]) => {
    if (targets.length === 0) return;
    const from = draftOf(source);
    const result = await sb.translateListing({
      projectId,
      store: "google_play",
      sourceLocale: source,
      targetLocales: [...targets],
      fields: TRANSLATED_FIELDS.map((key) => ({ key, text: from[key] ?? "" })),
    });
    const translated = result.results.map((r) => r.locale);
    setLocal((current) => {
      const next = { ...current };
      for (const { locale, fields } of result.results) {
        const base = current[locale] ?? rowsByLocale.get(locale)?.draft ?? newPlayListing(locale, project.name);
        const texts = Object.fromEntries(fields.filter((f) => (TRANSLATED_FIELDS as readonly string[]).includes(f.key)).map((f) => [f.key, f.text]));
        next[locale] = { ...base, ...texts, locale };
      }
      return next;
    });
    markUnsaved(translated);
    if (result.failed.length > 0) showError(new Error(`Could not translate ${result.failed.map(playLocaleName).join(", ")}. Try again.`));
  };

  // The editor is busy with AI texts while a translation runs.
  const translateInto = async (targets: readonly string[]) => {
    setActivity("ai");
    try {
      await translateTexts(targets);
    } finally {
      setActivity(null);
    }
  };

  const addLanguage = async (code: string, translate: boolean) => {
    try {
      await sb.addLocale(projectId, code);
      uiStore.getState().updateProject(projectId, { locales: withAddedLocale(project.locales ?? [], code) });
      setLocal((current) => (current[code] || rowsByLocale.has(code) ? current : { ...current, [code]: newPlayListing(code, project.name) }));
      setActive(code);
      setMessage({ tone: "success", text: `${playLocaleName(code)} added. It reaches Google Play when you publish.` });
      if (translate) await translateInto([code]);
    } catch (e) {
      showError(e);
    }
  };

  const generate = async () => {
    setActivity("ai");
    try {
      const answer = await sb.generatePlay({ projectId, brief: project.brief, locale: active, screenshotCount: artboardCount(project.document) });
      const copy = generatedPlayCopy(answer);
      if (!copy) {
        setMessage({ tone: "error", text: GENERATE_LIMITS_ERROR });
        return;
      }
      setLocal((current) => ({ ...current, [active]: { ...draftOf(active), ...copy } }));
      markUnsaved([active]);
    } catch (e) {
      showError(e);
    } finally {
      setActivity(null);
    }
  };

  return { resolve, translateInto, addLanguage, generate };
}
