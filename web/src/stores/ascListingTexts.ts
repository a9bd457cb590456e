// What the App Store editor does to a listing's texts besides typing them: a language added (and
// translated), the texts translated from the design's language, AI texts, a conflict resolved.
import { useState } from "react";
import type { StoreBackend } from "../shared/stores/storeBackend";
import { appStoreCopySchema, blankListing, type ListingField } from "../shared/stores/listingRules";
import { appStoreLocaleName } from "../shared/stores/storeLocales";
import { uiStore, type UiProject } from "../store/uiStore";
import type { ListingMessage } from "./ascListingConnection";
import type { useAscListingDrafts } from "./ascListingDrafts";
import type { Busy } from "./ascListingPull";

const TRANSLATED_FIELDS: readonly ListingField[] = ["name", "subtitle", "promotionalText", "description", "keywords", "whatsNew"];
const GENERATED_FIELDS: readonly ListingField[] = ["name", "subtitle", "description", "promotionalText", "keywords"];

function artboardCount(document: unknown): number {
  const artboards = (document as { artboards?: { excluded?: boolean }[] } | null)?.artboards;
  return Array.isArray(artboards) ? artboards.filter((a) => !a.excluded).length : 5;
}

export interface AscListingTextsOptions {
  project: UiProject;
  sb: StoreBackend;
  drafts: Pick<ReturnType<typeof useAscListingDrafts>, "primary" | "draftOf" | "setLocal" | "setEdited" | "markEdited">;
  active: string;
  setActive: (code: string) => void;
  setBusy: (busy: Busy) => void;
  setMessage: (message: ListingMessage) => void;
  showError: (error: unknown) => void;
}

export function useAscListingTexts({ project, sb, drafts, active, setActive, setBusy, setMessage, showError }: AscListingTextsOptions) {
  const projectId = project.id;
  const { primary, draftOf, setLocal, setEdited, markEdited } = drafts;
  const names = appStoreLocaleName;
  const [adding, setAdding] = useState(false);

  const translateInto = async (targets: readonly string[]) => {
    const source = draftOf(primary);
    const result = await sb.translateListing({
      projectId,
      store: "apple",
      sourceLocale: primary,
      targetLocales: [...targets],
      fields: TRANSLATED_FIELDS.map((key) => ({ key, text: source[key] })),
    });
    setLocal((current) => {
      const next = { ...current };
      for (const { locale, fields } of result.results) {
        const merged = { ...(next[locale] ?? draftOf(locale)) };
        for (const { key, text } of fields) if ((TRANSLATED_FIELDS as readonly string[]).includes(key)) merged[key as ListingField] = text;
        next[locale] = merged;
      }
      return next;
    });
    markEdited(result.results.map((r) => r.locale));
    if (result.failed.length > 0) setMessage({ tone: "error", text: `Could not translate ${result.failed.map(names).join(", ")}. Try again.` });
  };

  const addLanguage = async (code: string, translate: boolean) => {
    setAdding(true);
    try {
      await sb.addLocale(projectId, code);
      uiStore.getState().updateProject(projectId, { locales: [...(project.locales ?? []), code] });
      setLocal((current) => (current[code] ? current : { ...current, [code]: blankListing(code, project.name) }));
      setActive(code);
      setMessage({ tone: "success", text: `${names(code)} added. It reaches Apple when you publish.` });
      if (translate) await translateInto([code]);
    } catch (e) {
      showError(e);
    } finally {
      setAdding(false);
    }
  };

  const generate = async () => {
    setBusy("ai");
    try {
      const result = await sb.generateApple({ projectId, brief: project.brief, locale: active, screenshotCount: artboardCount(project.document) });
      const parsed = appStoreCopySchema.safeParse(result);
      if (!parsed.success) {
        setMessage({ tone: "error", text: "AI returned text outside Apple limits. Nothing was changed. Please generate again." });
        return;
      }
      const changed = { ...draftOf(active) };
      for (const field of GENERATED_FIELDS) changed[field] = parsed.data[field as keyof typeof parsed.data] as string;
      setLocal((current) => ({ ...current, [active]: changed }));
      markEdited([active]);
    } catch (e) {
      showError(e);
    } finally {
      setBusy(null);
    }
  };

  const resolve = async (field: string, resolution: "local" | "remote") => {
    try {
      const { draft } = await sb.resolveConflict({ projectId, locale: active, field, resolution });
      setLocal((current) => ({ ...current, [active]: draft }));
      setEdited((current) => {
        const next = new Set(current);
        next.delete(active);
        return next;
      });
    } catch (e) {
      showError(e);
    }
  };

  return { adding, translateInto, addLanguage, generate, resolve };
}
