// The creatives view's actions on pages and tests: opening a custom page, a test or a variant,
// creating (or duplicating) a custom page, a test, a variant or a page language, and starting or
// stopping a test. Each reads Apple again first, so that a repeat finds what the first one made.
import type { Dispatch, SetStateAction } from "react";
import { dataList, linkage, request, validTraffic, type Resource } from "../shared/sync/syncSource";
import { confirmAction } from "../shared/ui/versionText";
import type { SelectedPage } from "./assetLibraryModel";
import { attr, text } from "./resourceFields";
import type { ActionContext } from "./actionContext";

type Setter<T> = Dispatch<SetStateAction<T>>;

export interface PageAndTestContext extends Pick<ActionContext, "credential" | "run" | "refresh" | "pageRef"> {
  app: string;
  versionId: string;
  primaryLocale: string | undefined;
  page: SelectedPage | null;
  setPage: Setter<SelectedPage | null>;
  language: string;
  name: string;
  setName: Setter<string>;
  trafficValue: number;
  customPages: Resource[];
  tests: Resource[];
  test: Resource | null;
  setTest: Setter<Resource | null>;
  variants: Resource[];
  setVariants: Setter<Resource[]>;
  setDeepLink: Setter<string>;
  setLoadedDeepLink: Setter<string>;
  setCustomVersion: Setter<Resource | null>;
}

export function pageAndTestActions({
  credential,
  app,
  versionId,
  primaryLocale,
  run,
  refresh,
  pageRef,
  page,
  setPage,
  language,
  name,
  setName,
  trafficValue,
  customPages,
  tests,
  test,
  setTest,
  variants,
  setVariants,
  setDeepLink,
  setLoadedDeepLink,
  setCustomVersion,
}: PageAndTestContext) {
  const openCustomPage = async (customPage: Resource) => {
    const versions = dataList(await request({ credentialId: credential, resource: "appCustomProductPages", id: customPage.id, relationship: "appCustomProductPageVersions" }));
    const version = versions.find((v) => ["PREPARE_FOR_SUBMISSION", "REJECTED"].includes(String(attr(v, "state")))) ?? versions[0];
    if (!version) throw new Error("This page has no version. Open it in Apple to create one.");
    const link = text(attr(version, "deepLink"));
    setDeepLink(link);
    setLoadedDeepLink(link);
    setCustomVersion(version);
    const localizations = dataList(await request({ credentialId: credential, resource: "appCustomProductPageVersions", id: version.id, relationship: "appCustomProductPageLocalizations" }));
    setPage({ kind: "custom", resource: "appCustomProductPageLocalizations", id: customPage.id!, name: text(attr(customPage, "name")), feature: "CUSTOM_PRODUCT_PAGES", reviewItem: version, localizations, customPage });
  };

  const openTest = async (experiment: Resource) => {
    setTest(experiment);
    const treatments = dataList(await request({ credentialId: credential, resource: "appStoreVersionExperiments", id: experiment.id, relationship: "appStoreVersionExperimentTreatments" }));
    setVariants(treatments);
    setPage(null);
  };

  const openVariant = async (treatment: Resource) => {
    const localizations = dataList(await request({ credentialId: credential, resource: "appStoreVersionExperimentTreatments", id: treatment.id, relationship: "appStoreVersionExperimentTreatmentLocalizations" }));
    setPage({ kind: "variant", resource: "appStoreVersionExperimentTreatmentLocalizations", id: treatment.id!, name: text(attr(treatment, "name")), feature: "PRODUCT_PAGE_OPTIMIZATIONS", reviewItem: test!, localizations });
  };

  const createCustomPage = (template?: Resource) =>
    run(async () => {
      const pageName = name.trim();
      if (!pageName) throw new Error("Enter a page name.");
      const existing = customPages.find((p) => attr(p, "name") === pageName);
      if (existing) {
        await refresh(credential, pageRef.current);
        await openCustomPage(existing);
        setName("");
        return;
      }
      const versionLink = "${new-appCustomProductPageVersion-id}";
      const localizationLink = "${new-appCustomProductPageLocalization-id}";
      const created = await request({
        credentialId: credential,
        resource: "appCustomProductPages",
        method: "POST",
        body: {
          data: {
            type: "appCustomProductPages",
            attributes: { name: pageName },
            relationships: {
              app: linkage("apps", app),
              ...(template ? { customProductPageTemplate: linkage("appCustomProductPages", template.id!) } : { appStoreVersionTemplate: linkage("appStoreVersions", versionId) }),
              appCustomProductPageVersions: { data: [{ type: "appCustomProductPageVersions", id: versionLink }] },
            },
          },
          included: [
            { type: "appCustomProductPageVersions", id: versionLink, relationships: { appCustomProductPageLocalizations: { data: [{ type: "appCustomProductPageLocalizations", id: localizationLink }] } } },
            { type: "appCustomProductPageLocalizations", id: localizationLink, attributes: { locale: primaryLocale ?? "en-US" } },
          ],
        },
      });
      const made = dataList(created)[0];
      if (!made?.id) throw new Error("Apple did not confirm the new page. Refresh before trying again.");
      await request({ credentialId: credential, resource: "appCustomProductPages", id: made.id, method: "PATCH", body: { data: { type: "appCustomProductPages", id: made.id, attributes: { visible: false } } } });
      await refresh(credential, pageRef.current);
      await openCustomPage(made);
      setName("");
    });

  const createTest = () =>
    run(async () => {
      const testName = name.trim();
      if (!testName || !validTraffic(trafficValue)) throw new Error("Enter a name and traffic between 1 and 100%.");
      const existing = tests.find((t) => attr(t, "name") === testName);
      if (existing) {
        await refresh(credential, pageRef.current);
        await openTest(existing);
        return;
      }
      const created = await request({
        credentialId: credential,
        resource: "appStoreVersionExperiments",
        method: "POST",
        body: { data: { type: "appStoreVersionExperiments", attributes: { name: testName, platform: "IOS", trafficProportion: trafficValue }, relationships: { app: linkage("apps", app) } } },
      });
      await refresh(credential, pageRef.current);
      const made = dataList(created)[0];
      if (made) await openTest(made);
    });

  const addVariant = () =>
    run(async () => {
      const variantName = name.trim();
      const limit = "Enter a variant name. Apple supports up to three variants.";
      if (!test || variants.length >= 3 || !variantName) throw new Error(limit);
      const fresh = dataList(await request({ credentialId: credential, resource: "appStoreVersionExperiments", id: test.id, relationship: "appStoreVersionExperimentTreatments" }));
      if (fresh.some((v) => attr(v, "name") === variantName)) return openTest(test);
      if (fresh.length >= 3) throw new Error(limit);
      await request({
        credentialId: credential,
        resource: "appStoreVersionExperimentTreatments",
        method: "POST",
        body: { data: { type: "appStoreVersionExperimentTreatments", attributes: { name: variantName }, relationships: { appStoreVersionExperimentV2: linkage("appStoreVersionExperiments", test.id!) } } },
      });
      await openTest(test);
    });

  const startOrStop = (started: boolean) =>
    run(async () => {
      if (!test) return;
      const yes = started
        ? await confirmAction({ title: "Start test", message: "Start this test on your public App Store page?", confirmLabel: "Start test" })
        : await confirmAction({ title: "Stop test", message: "Stop this test? Apple does not allow a stopped test to restart.", confirmLabel: "Stop test", destructive: true });
      if (!yes) return;
      const answer = await request({ credentialId: credential, resource: "appStoreVersionExperiments", id: test.id, method: "PATCH", body: { data: { type: "appStoreVersionExperiments", id: test.id, attributes: { started } } } });
      await refresh(credential, pageRef.current);
      await openTest(dataList(answer)[0] ?? test);
    });

  const addLanguage = () =>
    run(async () => {
      if (!page || page.kind === "main") return;
      const parent = page.kind === "custom" ? { resource: "appCustomProductPageVersions", id: page.reviewItem.id!, link: "appCustomProductPageVersion" } : { resource: "appStoreVersionExperimentTreatments", id: page.id, link: "appStoreVersionExperimentTreatment" };
      const fresh = dataList(await request({ credentialId: credential, resource: parent.resource, id: parent.id, relationship: page.resource }));
      if (fresh.some((l) => attr(l, "locale") === language)) {
        setPage({ ...page, localizations: fresh });
        return;
      }
      const created = await request({
        credentialId: credential,
        resource: page.resource,
        method: "POST",
        body: { data: { type: page.resource, attributes: { locale: language }, relationships: { [parent.link]: linkage(parent.resource, parent.id) } } },
      });
      setPage({ ...page, localizations: [...fresh, ...dataList(created)] });
    });

  return { openCustomPage, openTest, openVariant, createCustomPage, createTest, addVariant, startOrStop, addLanguage };
}
