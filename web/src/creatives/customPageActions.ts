// The creatives view's actions on a custom page: saving a language's promotional text, deep link and
// search keywords (refused when Apple changed them since they loaded), showing or hiding the page,
// and a new draft version of an approved page.
import { dataList, linkage, request, type Resource } from "../shared/sync/syncSource";
import { confirmAction } from "../shared/ui/versionText";
import { DRIFT, type SelectedPage } from "./assetLibraryModel";
import { attr, text } from "./resourceFields";
import type { ActionContext } from "./actionContext";

export interface CustomPageContext extends ActionContext {
  page: SelectedPage | null;
  localization: Resource | null;
  customVersion: Resource | null;
  promo: string;
  deepLink: string;
  loadedDeepLink: string;
  selectedKeywords: string[];
  loadedKeywords: string[];
  openCustomPage: (customPage: Resource) => Promise<void>;
}

export function customPageActions({
  credential,
  run,
  setNotice,
  refresh,
  pageRef,
  page,
  localization,
  customVersion,
  promo,
  deepLink,
  loadedDeepLink,
  selectedKeywords,
  loadedKeywords,
  openCustomPage,
}: CustomPageContext) {
  const saveCustomLanguage = () =>
    run(async () => {
      if (!page || page.kind !== "custom" || !localization || !customVersion) return;
      const [freshLocalization, freshVersion, freshKeywords] = await Promise.all([
        request({ credentialId: credential, resource: page.resource, id: localization.id }),
        request({ credentialId: credential, resource: "appCustomProductPageVersions", id: customVersion.id }),
        request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "searchKeywords" }),
      ]);
      const loc = dataList(freshLocalization)[0];
      const ver = dataList(freshVersion)[0];
      const appleKeywords = dataList(freshKeywords).map((k) => k.id!);
      const loadedPromo = text(attr(localization, "promotionalText"));
      const applePromo = text(attr(loc, "promotionalText"));
      const appleLink = text(attr(ver, "deepLink"));
      const drifted =
        !loc ||
        !ver ||
        (applePromo !== loadedPromo && applePromo !== promo) ||
        (appleLink !== loadedDeepLink && appleLink !== deepLink) ||
        appleKeywords.some((k) => !loadedKeywords.includes(k) && !selectedKeywords.includes(k)) ||
        loadedKeywords.some((k) => selectedKeywords.includes(k) && !appleKeywords.includes(k));
      if (drifted) throw new Error(DRIFT);
      await request({ credentialId: credential, resource: page.resource, id: localization.id, method: "PATCH", body: { data: { type: page.resource, id: localization.id, attributes: { promotionalText: promo } } } });
      await request({ credentialId: credential, resource: "appCustomProductPageVersions", id: customVersion.id, method: "PATCH", body: { data: { type: "appCustomProductPageVersions", id: customVersion.id, attributes: { deepLink: deepLink || null } } } });
      const keywordLinks = (ids: string[]) => ({ data: ids.map((id) => ({ type: "appKeywords", id })) });
      const remove = appleKeywords.filter((k) => !selectedKeywords.includes(k));
      const add = selectedKeywords.filter((k) => !appleKeywords.includes(k));
      if (remove.length) await request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "relationships/searchKeywords", method: "DELETE", body: keywordLinks(remove) });
      if (add.length) await request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "relationships/searchKeywords", method: "POST", body: keywordLinks(add) });
      await openCustomPage(page.customPage!);
      setNotice("Saved");
    });

  const listedVisible = attr(page?.customPage, "visible") === true;
  const toggleVisible = () =>
    run(async () => {
      if (!page?.customPage) return;
      const fresh = dataList(await request({ credentialId: credential, resource: "appCustomProductPages", id: page.customPage.id }))[0];
      if ((attr(fresh, "visible") === true) !== listedVisible) throw new Error(DRIFT);
      const label = listedVisible ? "Hide page" : "Make page visible";
      const message = listedVisible ? "Hide this page from the App Store?" : "Make the approved page publicly available on the App Store?";
      if (!(await confirmAction({ title: label, message, confirmLabel: label }))) return;
      await request({ credentialId: credential, resource: "appCustomProductPages", id: page.customPage.id, method: "PATCH", body: { data: { type: "appCustomProductPages", id: page.customPage.id, attributes: { visible: !listedVisible } } } });
      await refresh(credential, pageRef.current);
    });

  const createDraft = () =>
    run(async () => {
      if (!page?.customPage) return;
      const versions = dataList(await request({ credentialId: credential, resource: "appCustomProductPages", id: page.customPage.id, relationship: "appCustomProductPageVersions" }));
      if (!versions.some((v) => ["PREPARE_FOR_SUBMISSION", "REJECTED"].includes(String(attr(v, "state"))))) {
        await request({ credentialId: credential, resource: "appCustomProductPageVersions", method: "POST", body: { data: { type: "appCustomProductPageVersions", relationships: { appCustomProductPage: linkage("appCustomProductPages", page.customPage.id!) } } } });
      }
      await openCustomPage(page.customPage);
    });

  return { saveCustomLanguage, listedVisible, toggleVisible, createDraft };
}
