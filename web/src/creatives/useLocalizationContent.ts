// What the selected page holds in the chosen language: its placements (an older read's answer
// dropped) and, on a custom page, the promotional text and the search keywords.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureMessage } from "../errors/failure";
import { dataList, request, type Resource } from "../shared/sync/syncSource";
import type { SelectedPage } from "./assetLibraryModel";
import { attr, text } from "./resourceFields";

export interface LocalizationContentOptions {
  credential: string;
  app: string;
  page: SelectedPage | null;
  localization: Resource | null;
  setError: (error: string | null) => void;
}

export function useLocalizationContent({ credential, app, page, localization, setError }: LocalizationContentOptions) {
  const [placements, setPlacements] = useState<Resource[]>([]);
  const [promo, setPromo] = useState("");
  const [keywords, setKeywords] = useState<Resource[]>([]);
  const [selectedKeywords, setSelectedKeywords] = useState<string[]>([]);
  const [loadedKeywords, setLoadedKeywords] = useState<string[]>([]);
  const placementsLoad = useRef(0);

  const loadPlacements = useCallback(
    async (forPage: SelectedPage, forLocalization: Resource) => {
      const mine = ++placementsLoad.current;
      const answer = await request({ credentialId: credential, resource: forPage.resource, id: forLocalization.id, relationship: "placements", query: { sort: "placementGroupPosition", include: "image,video" } });
      if (mine === placementsLoad.current) setPlacements(dataList(answer));
      return dataList(answer);
    },
    [credential],
  );

  const localizationId = localization?.id;
  useEffect(() => {
    placementsLoad.current++;
    setPlacements([]);
    setSelectedKeywords([]);
    setLoadedKeywords([]);
    setKeywords([]);
    if (!page || !localization || !credential) return;
    setPromo(text(attr(localization, "promotionalText")));
    loadPlacements(page, localization).catch((failure) => setError(failureMessage(failure)));
    if (page.kind === "custom") {
      Promise.all([
        request({ credentialId: credential, resource: "apps", id: app, relationship: "searchKeywords", query: { "filter[locale]": text(attr(localization, "locale")), "filter[platform]": "IOS" } }),
        request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "searchKeywords" }),
      ]).then(
        ([all, chosen]) => {
          setKeywords(dataList(all));
          const ids = dataList(chosen).map((k) => k.id!);
          setSelectedKeywords(ids);
          setLoadedKeywords(ids);
        },
        (failure) => setError(failureMessage(failure)),
      );
    }
    // The page object and its localization id decide what is loaded.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [page, localizationId, credential]);

  return { placements, loadPlacements, promo, setPromo, keywords, selectedKeywords, setSelectedKeywords, loadedKeywords };
}
