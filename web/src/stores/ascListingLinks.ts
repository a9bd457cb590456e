// The links of an App Store listing: shared between the languages unless one keeps its own, and the
// published support page filling empty support links once. A field's edit goes through here, since
// a link typed in one language reaches every language that shares the links.
import { useEffect, useRef, useState } from "react";
import type { PagesList } from "../backend/storeRecords";
import type { ListingLocale } from "../native/types";
import type { ListingField } from "../shared/stores/listingRules";
import { hostedPageUrl } from "../store/identity";
import type { useAscListingDrafts } from "./ascListingDrafts";

const sameLinks = (a: ListingLocale, b: ListingLocale) => a.supportUrl === b.supportUrl && a.marketingUrl === b.marketingUrl;

export interface AscListingLinksOptions {
  pages: PagesList | undefined;
  drafts: Pick<ReturnType<typeof useAscListingDrafts>, "rows" | "locales" | "draftOf" | "setLocal" | "markEdited">;
  active: string;
}

export function useAscListingLinks({ pages, drafts, active }: AscListingLinksOptions) {
  const { rows, locales, draftOf, setLocal, markEdited } = drafts;
  const [ownLinks, setOwnLinks] = useState<ReadonlySet<string>>(new Set());
  const supportFilled = useRef(false);

  // The published support page fills empty support links once.
  const supportPage = pages?.pages.find((p) => p.kind === "support");
  const supportAddress = pages?.publicHost && supportPage?.published ? hostedPageUrl(pages.publicHost, "support") : null;
  const websiteAddress = pages?.publicHost && pages.website?.published ? hostedPageUrl(pages.publicHost, "") : null;
  useEffect(() => {
    if (!supportAddress || !rows || supportFilled.current) return;
    supportFilled.current = true;
    const empty = locales.filter((code) => draftOf(code).supportUrl.trim() === "");
    if (empty.length === 0) return;
    setLocal((current) => {
      const next = { ...current };
      for (const code of empty) next[code] = { ...draftOf(code), supportUrl: supportAddress };
      return next;
    });
    markEdited(empty);
  }, [supportAddress, rows, locales, draftOf, markEdited, setLocal]);

  // Editing.
  const keepsOwnLinks = (code: string) => ownLinks.has(code) || locales.some((other) => other !== code && !sameLinks(draftOf(other), draftOf(code)));
  const linksShared = !ownLinks.has(active) && locales.every((code) => sameLinks(draftOf(code), draftOf(active)));

  const shareLinks = (from: ListingLocale) => {
    setLocal((current) => {
      const next = { ...current };
      for (const code of locales) next[code] = { ...draftOf(code), ...(code === active ? from : {}), supportUrl: from.supportUrl, marketingUrl: from.marketingUrl };
      return next;
    });
    markEdited(locales);
  };

  const setField = (field: ListingField, value: string) => {
    const changed = { ...draftOf(active), [field]: value };
    if ((field === "supportUrl" || field === "marketingUrl") && !keepsOwnLinks(active)) {
      shareLinks(changed);
      return;
    }
    setLocal((current) => ({ ...current, [active]: changed }));
    markEdited([active]);
  };

  /** "Same links in every language" turned on or off for the active language. */
  const setLinksShared = (on: boolean) => {
    if (on) {
      setOwnLinks((s) => new Set([...s].filter((c) => c !== active)));
      shareLinks(draftOf(active));
    } else {
      setOwnLinks((s) => new Set([...s, active]));
    }
  };

  return { supportPage, supportAddress, websiteAddress, linksShared, setLinksShared, setField };
}
