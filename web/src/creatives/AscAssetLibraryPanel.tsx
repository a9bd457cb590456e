import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useBackend } from "../backend/hooks";
import { writeScreenshotsMode } from "../shared/design/rememberedModes";
import { mediaUploader, readMediaProperties } from "../shared/media/mediaImport";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { confirmAction } from "../shared/ui/versionText";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Card } from "../kit/layout";
import { Select } from "../kit/Select";
import type { ChangeEvent } from "react";
import { Notice } from "../kit/status";
import { client } from "../native/client";
import { selectActiveProject, uiStore, useUiStore, type UiProject } from "../store/uiStore";
import { appStoreLocaleName, APP_STORE_LOCALES } from "../shared/stores/appStoreLocales";
import { allowance, DRIFT, eligibleAssets, LOCALIZATION_LINK, placementsShape, readyMaterials, specMappings, visibleLibrary, type CreativesTab, type SelectedPage } from "./assetLibraryModel";
import { deviceLabel, designerSection, PLACEMENT_TYPES, placementTypeLabel, stateLabel, thumbnailUrl } from "./creativeLabels";
import { assetErrorTexts, assetFitsPlacement, assetSpecifications, dataList, linkage, posterTimeCode, request, specAcceptsFile, specsForPlacement, submitForReview, upload, validTraffic, type AssetSpecifications, type Resource } from "../shared/sync/syncSource";
import { ascAppPage } from "../shared/stores/consoleLinks";
import { chooseCredential, RECONNECT_APPLE } from "../shared/stores/useStoreCredential";
import { useProjectMedia, type Material } from "./useProjectMedia";
import "./creatives.css";

const TITLES: Record<CreativesTab, string> = { main: "Header and Search Results", custom: "Custom Pages", tests: "A/B Tests", library: "Asset Library" };
const NOT_CONNECTED = "Connect this project to App Store Connect on Main Page first.";

export interface AscAssetLibraryPanelProps {
  /** main: the version's own product page (shown as "Header and Search Results"); custom, tests, library. */
  tab: CreativesTab;
}

/** The App Store creatives of the active project: asset library, placements, custom pages and tests. */
export function AscAssetLibraryPanel({ tab }: AscAssetLibraryPanelProps) {
  const project = useUiStore(selectActiveProject);
  if (!project) return null;
  if (!project.ascAppId || !project.ascVersionId) return <p className="cr-hint">{NOT_CONNECTED}</p>;
  return <CreativesView key={`${project.id}:${tab}`} tab={tab} project={project} app={project.ascAppId} versionId={project.ascVersionId} />;
}

const attr = (r: Resource | null | undefined, key: string): unknown => r?.attributes?.[key];
const text = (v: unknown) => (typeof v === "string" ? v : "");

function CreativesView({ tab, project, app, versionId }: { tab: CreativesTab; project: UiProject; app: string; versionId: string }) {
  const backend = useBackend();
  const setProjectTab = useUiStore((s) => s.setProjectTab);
  const media = useProjectMedia(project.id);
  const consolePage = ascAppPage(app, (id) => `/apps/${id}/distribution`);
  const resultsPage = ascAppPage(app, (id) => `/analytics/app/${id}/acquisition/product-pages`);

  const [credential, setCredential] = useState("");
  const [keysRead, setKeysRead] = useState(false);
  const [specs, setSpecs] = useState<AssetSpecifications | null>(null);
  const [library, setLibrary] = useState<Resource[]>([]);
  const [customPages, setCustomPages] = useState<Resource[]>([]);
  const [tests, setTests] = useState<Resource[]>([]);
  const [listErrors, setListErrors] = useState<{ custom?: string; tests?: string }>({});
  const [page, setPage] = useState<SelectedPage | null>(null);
  const [language, setLanguage] = useState(project.primaryLocale ?? "en-US");
  const [placements, setPlacements] = useState<Resource[]>([]);
  const [chosenAsset, setChosenAsset] = useState("");
  const [openedAsset, setOpenedAsset] = useState<Resource | null>(null);
  const [search, setSearch] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [placementType, setPlacementType] = useState<string>("PRODUCT_PAGE_HEADER_ASSET");
  const [deviceChoice, setDevice] = useState("");
  const [name, setName] = useState("");
  const [traffic, setTraffic] = useState("50");
  const [test, setTest] = useState<Resource | null>(null);
  const [variants, setVariants] = useState<Resource[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [importProgress, setImportProgress] = useState(0);
  const [promo, setPromo] = useState("");
  const [deepLink, setDeepLink] = useState("");
  const [loadedDeepLink, setLoadedDeepLink] = useState("");
  const [customVersion, setCustomVersion] = useState<Resource | null>(null);
  const [keywords, setKeywords] = useState<Resource[]>([]);
  const [selectedKeywords, setSelectedKeywords] = useState<string[]>([]);
  const [loadedKeywords, setLoadedKeywords] = useState<string[]>([]);
  const [posterTime, setPosterTime] = useState("0");
  const placementsLoad = useRef(0);

  const groups = specMappings(specs, placementType);
  const device = groups.includes(deviceChoice) ? deviceChoice : (groups[0] ?? "");
  const localization = page?.localizations.find((l) => attr(l, "locale") === language) ?? null;
  const { maximum } = allowance(specs, page, placementType, device, placements);
  const eligible = eligibleAssets(library, specs, placementType, device);
  const groupPlacements = placements.filter((p) => attr(p, "placementType") === placementType && attr(p, "placementGroup") === device);
  const ready = readyMaterials(media, library, specs, placementType, device);
  const shownLibrary = visibleLibrary(library, search, showArchived);

  const ask = (credentialId: string) => ({ credentialId });

  /** Every button's action: one at a time, failures shown as the error line. */
  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      await action();
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const openMain = useCallback(
    async (credentialId: string) => {
      const [version, localizations] = await Promise.all([
        request({ ...ask(credentialId), resource: "appStoreVersions", id: versionId }),
        request({ ...ask(credentialId), resource: "appStoreVersions", id: versionId, relationship: "appStoreVersionLocalizations" }),
      ]);
      const reviewItem = dataList(version)[0] ?? { type: "appStoreVersions", id: versionId };
      setPage({ kind: "main", resource: "appStoreVersionLocalizations", id: versionId, name: "Main Page", feature: "APP_STORE_VERSIONS", reviewItem, localizations: dataList(localizations) });
    },
    [versionId],
  );

  const refresh = useCallback(
    async (credentialId: string, keepPage: SelectedPage | null) => {
      const [loadedSpecs, libraries] = await Promise.all([assetSpecifications(credentialId), request({ credentialId, resource: "apps", id: app, relationship: "assetLibrary" })]);
      const libraryId = dataList(libraries)[0]?.id;
      if (!libraryId) throw new Error("Apple did not return an asset library.");
      const [images, videos] = await Promise.all([
        request({ credentialId, resource: "appAssetLibraries", id: libraryId, relationship: "images" }),
        request({ credentialId, resource: "appAssetLibraries", id: libraryId, relationship: "videos" }),
      ]);
      setSpecs(loadedSpecs);
      setLibrary([...dataList(images), ...dataList(videos)]);
      const [pages, experiments] = await Promise.allSettled([
        request({ credentialId, resource: "apps", id: app, relationship: "appCustomProductPages" }),
        request({ credentialId, resource: "apps", id: app, relationship: "appStoreVersionExperimentsV2" }),
      ]);
      setCustomPages(pages.status === "fulfilled" ? dataList(pages.value) : []);
      setTests(experiments.status === "fulfilled" ? dataList(experiments.value) : []);
      setListErrors({
        custom: pages.status === "rejected" ? failureMessage(pages.reason) : undefined,
        tests: experiments.status === "rejected" ? failureMessage(experiments.reason) : undefined,
      });
      if (!keepPage && (tab === "main" || tab === "library")) await openMain(credentialId);
    },
    [app, tab, openMain],
  );

  const pageRef = useRef(page);
  pageRef.current = page;

  useEffect(() => {
    let live = true;
    // The credential as every App Store section chooses it: the bound one, else the last configured.
    Promise.all([client.listCredentials(), client.getAscProjectCredential(project.id)]).then(
      ([list, bound]) => {
        if (!live) return;
        const id = chooseCredential(list, bound, "app_store_connect").chosen;
        setCredential(id ?? "");
        setKeysRead(true);
        if (id) void run(() => refresh(id, null));
      },
      (failure) => live && setError(failureMessage(failure)),
    );
    return () => {
      live = false;
    };
    // Read once when the view starts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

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

  /** Refuses a change when Apple's placements differ from the loaded ones. */
  const driftCheck = async () => {
    if (!page || !localization) return;
    const fresh = dataList(await request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "placements", query: { sort: "placementGroupPosition", include: "image,video" } }));
    if (placementsShape(fresh) !== placementsShape(placements)) throw new Error(DRIFT);
  };

  // --- Pages, tests and variants -----------------------------------------------------------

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
            { type: "appCustomProductPageLocalizations", id: localizationLink, attributes: { locale: project.primaryLocale ?? "en-US" } },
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

  const trafficValue = Number(traffic);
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

  // --- Placements --------------------------------------------------------------------------

  const assetKind = (asset: Resource) => (asset.type === "appAssetLibraryVideos" ? "video" : "image");

  const placeChosenAsset = () =>
    run(async () => {
      const asset = library.find((a) => a.id === chosenAsset);
      if (!page || !localization || !asset) return;
      const fresh = await loadPlacements(page, localization);
      const already = fresh.some((p) => attr(p, "placementType") === placementType && attr(p, "placementGroup") === device && (p.relationships?.[assetKind(asset)]?.data as { id?: string } | null)?.id === asset.id);
      if (already) {
        setNotice("Saved");
        return;
      }
      const now = allowance(specs, page, placementType, device, fresh);
      if (now.maximum === 0 || now.used >= now.maximum) {
        throw new Error(now.maximum ? `This placement allows ${now.maximum} material(s). Remove an existing placement first.` : "Apple does not currently offer this placement for this page.");
      }
      if (!assetFitsPlacement(specs, placementType, device, asset)) throw new Error("This material does not fit the selected placement and device.");
      const message = [page.name, appStoreLocaleName(language), placementTypeLabel(placementType), deviceLabel(specs, device)].join(" · ");
      if (!(await confirmAction({ title: "Use on page", message, confirmLabel: "Use on page" }))) return;
      const current = dataList(await request({ credentialId: credential, resource: page.resource, id: localization.id, relationship: "placements", query: { sort: "placementGroupPosition", include: "image,video" } }));
      if (placementsShape(current) !== placementsShape(fresh)) throw new Error(DRIFT);
      const answer = await request({
        credentialId: credential,
        resource: "appAssetLibraryPlacements",
        method: "POST",
        body: {
          data: {
            type: "appAssetLibraryPlacements",
            attributes: { placementType, placementGroup: device },
            relationships: { [LOCALIZATION_LINK[page.kind]]: linkage(page.resource, localization.id!), [assetKind(asset)]: linkage(asset.type!, asset.id!) },
          },
        },
      });
      if (!dataList(answer)[0]?.id) throw new Error("Apple did not confirm this placement. Refresh before trying again.");
      await loadPlacements(page, localization);
    });

  const moveUp = (placement: Resource) =>
    run(async () => {
      if (!page || !localization) return;
      await driftCheck();
      const index = groupPlacements.findIndex((p) => p.id === placement.id);
      if (index < 1) return;
      const above = groupPlacements[index - 1]!;
      const all = placements.filter((p) => attr(p, "placementGroup") === device);
      const ordered = all.map((p) => (p.id === placement.id ? above : p.id === above.id ? placement : p));
      await request({
        credentialId: credential,
        resource: "appAssetLibraryPlacementOrderingRequests",
        method: "POST",
        body: {
          data: {
            type: "appAssetLibraryPlacementOrderingRequests",
            attributes: { placementGroup: device },
            relationships: { [LOCALIZATION_LINK[page.kind]]: linkage(page.resource, localization.id!), orderedPlacements: { data: ordered.map((p) => ({ type: p.type ?? "appAssetLibraryPlacements", id: p.id })) } },
          },
        },
      });
      await loadPlacements(page, localization);
    });

  const removePlacement = (placement: Resource) =>
    run(async () => {
      if (!page || !localization) return;
      if (!(await confirmAction({ title: "Remove", message: "Remove this placement? The file stays in Asset Library.", confirmLabel: "Remove", destructive: true }))) return;
      await driftCheck();
      await request({ credentialId: credential, resource: "appAssetLibraryPlacements", id: placement.id, method: "DELETE" });
      await loadPlacements(page, localization);
    });

  // --- Custom page texts, keywords and visibility ------------------------------------------------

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

  const submit = (item: Resource) =>
    run(async () => {
      let message = "Submit this item to Apple for review?";
      if (item.type === "appCustomProductPageVersions" && page?.customPage) {
        const fresh = dataList(await request({ credentialId: credential, resource: "appCustomProductPages", id: page.customPage.id }))[0];
        if (attr(fresh, "visible") === true) message = "This page is visible. Apple can publish these changes after approval. Submit for review? To keep approval separate from publication, hide the page first.";
      }
      if (!(await confirmAction({ title: "Submit for Review", message, confirmLabel: "Submit for Review" }))) return;
      await submitForReview(credential, app, { type: item.type!, id: item.id! });
      await refresh(credential, pageRef.current);
      setNotice("Submitted for review. Apple has not approved it yet.");
    });

  const archive = (asset: Resource) =>
    run(async () => {
      const archived = attr(asset, "state") === "ARCHIVED";
      const word = archived ? "Unarchive" : "Archive";
      if (!(await confirmAction({ title: word, message: text(attr(asset, "fileName")), confirmLabel: word }))) return;
      await request({ credentialId: credential, resource: asset.type!, id: asset.id, method: "PATCH", body: { data: { type: asset.type, id: asset.id, attributes: { archived: !archived } } } });
      await refresh(credential, pageRef.current);
    });

  // --- Materials ---------------------------------------------------------------------------

  const importFile = (file: File) =>
    run(async () => {
      const details = await readMediaProperties(file);
      const uploader = mediaUploader(project.id, {
        startMediaUpload: (a) => backend.action("r2:startMediaUpload", a),
        mediaUploadParts: (a) => backend.action("r2:mediaUploadParts", a),
        finishMediaUpload: (a) => backend.action("r2:finishMediaUpload", a),
        register: (a) => backend.mutation("assets:register", a),
      });
      const video = file.type.startsWith("video/");
      await uploader.upload(
        file,
        file.name,
        { kind: video ? "video" : "image", width: details.width, height: details.height, ...(details.duration ? { duration: details.duration } : {}), locale: language, displayType: placementType },
        setImportProgress,
      );
    });

  const uploadMaterial = (material: Material) =>
    run(async () => {
      if (!material.url || !material.checksum || !specs) throw new Error("Re-export this material before uploading.");
      const video = material.kind === "video";
      const file = { width: material.width ?? 0, height: material.height ?? 0, size: material.size ?? 0, mimeType: material.mimeType ?? "", ...(material.duration !== undefined ? { duration: material.duration } : {}) };
      if (!specsForPlacement(specs, placementType, device, video).some((s) => specAcceptsFile(s, file))) throw new Error("This file does not match Apple's dimensions or format for the selected placement.");
      const message = `Upload these materials to Apple? This does not publish them or submit them for review.\n${material.fileName} · ${material.locale || language} · ${placementType}`;
      if (!(await confirmAction({ title: "Upload to Apple", message, confirmLabel: "Upload to Apple" }))) return;
      const category = placementType === "APP_SCREENSHOT" || placementType === "APP_PREVIEW" ? "APP_SCREENSHOTS_AND_PREVIEWS" : "CREATIVE_ASSETS";
      let timeCode: string | undefined;
      if (video) {
        const poster = material.posterTime ?? Number(posterTime);
        if (!Number.isFinite(poster) || poster < 0 || material.duration === undefined || !(poster < material.duration)) {
          throw new Error("Choose a poster frame inside the video. Re-import older videos to read their duration.");
        }
        timeCode = posterTimeCode(poster);
      }
      const answer = await upload({ credentialId: credential, appId: app, url: material.url, fileName: material.fileName || "creative.png", checksum: material.checksum, category, video, ...(timeCode ? { previewFrameTimeCode: timeCode } : {}) });
      await refresh(credential, pageRef.current);
      const made = dataList(answer)[0];
      if (made?.id) setChosenAsset(made.id);
      setNotice("Uploaded to Apple. Review and publication are separate steps.");
    });

  const editDesign = () => {
    writeScreenshotsMode(project.id, designerSection(placementType));
    setProjectTab(project.id, "screenshots");
  };

  // --- View ----------------------------------------------------------------------------------

  const chosen = library.find((a) => a.id === chosenAsset) ?? null;
  const chosenVideo = chosen ? text(attr(chosen, "videoAsset")) : "";
  const chosenThumb = chosen ? thumbnailUrl(chosen) : null;
  const listError = tab === "custom" ? listErrors.custom : tab === "tests" ? listErrors.tests : undefined;
  const canCreateLanguage = page && page.kind !== "main" && !localization;
  const customState = customVersion ? String(attr(customVersion, "state") ?? "") : "";
  const languageOptions = useMemo(() => APP_STORE_LOCALES.map(([code, label]) => ({ value: code, label })), []);

  return (
    <div className="cr-view">
      <div className="cr-heading">
        <div>
          <p className="cr-eyebrow">App Store</p>
          <h2>{TITLES[tab]}</h2>
        </div>
        <div className="tv-actions">
          <Button variant="secondary" size="sm" disabled={busy || !credential} onClick={() => void run(() => refresh(credential, pageRef.current))}>
            Refresh
          </Button>
          <Button variant="secondary" size="sm" disabled={consolePage === null} onClick={() => consolePage && void openExternal(consolePage)}>
            Open in App Store Connect
          </Button>
        </div>
      </div>
      {/* Linked to an app, but no App Store Connect key is here: as Main Page says it. */}
      {keysRead && !credential && (
        <Notice tone="info" action={<Button variant="secondary" size="sm" onClick={() => uiStore.getState().openSettings()}>Open Settings</Button>}>
          {RECONNECT_APPLE}
        </Notice>
      )}
      {(error || listError) && <Notice tone="error">{error ?? listError}</Notice>}
      {notice && <Notice tone="success">{notice}</Notice>}
      {busy && <p className="cr-hint">Loading{importProgress > 0 && importProgress < 1 ? ` ${Math.round(importProgress * 100)}%` : ""}</p>}

      {(tab === "custom" || tab === "tests") && (
        <Card className="cr-card">
          <div className="cr-row">
            <Field label="Name">
              <TextInput value={name} onChange={(e) => setName(e.target.value)} />
            </Field>
            {tab === "tests" && (
              <Field label="Traffic (%)" error={validTraffic(trafficValue) ? undefined : "Use 1 to 100%."}>
                <TextInput type="number" min={1} max={100} value={traffic} onChange={(e) => setTraffic(e.target.value)} />
              </Field>
            )}
            <Button disabled={busy || !credential || !name.trim() || (tab === "tests" && !validTraffic(trafficValue))} onClick={() => void (tab === "custom" ? createCustomPage() : createTest())}>
              Create
            </Button>
          </div>
          {tab === "custom" && (
            <ul className="cr-list" aria-label="Custom pages">
              {customPages.map((p) => (
                <li key={p.id} className="cr-row">
                  <Button variant="ghost" size="sm" disabled={busy} onClick={() => void run(() => openCustomPage(p))}>
                    {text(attr(p, "name"))}
                  </Button>
                  <Button variant="secondary" size="sm" disabled={busy || !name.trim()} onClick={() => void createCustomPage(p)}>
                    Duplicate
                  </Button>
                </li>
              ))}
            </ul>
          )}
          {tab === "tests" && (
            <ul className="cr-list" aria-label="Tests">
              {tests.map((t) => (
                <li key={t.id}>
                  <Button variant="ghost" size="sm" disabled={busy} onClick={() => void run(() => openTest(t))}>
                    {text(attr(t, "name"))} · {stateLabel(attr(t, "state"))}
                  </Button>
                </li>
              ))}
            </ul>
          )}
        </Card>
      )}

      {tab === "tests" && test && (
        <Card className="cr-card">
          <h3>{text(attr(test, "name"))}</h3>
          <LabeledSelect
            label="Variants"
            value={page?.kind === "variant" ? page.id : ""}
            onChange={(id) => {
              const v = variants.find((x) => x.id === id);
              if (v) void run(() => openVariant(v));
            }}
            options={[{ value: "", label: "Choose a variant" }, ...variants.map((v) => ({ value: v.id!, label: text(attr(v, "name")) }))]}
          />
          <div className="tv-actions">
            <Button variant="secondary" size="sm" disabled={busy || !name.trim() || variants.length >= 3} onClick={() => void addVariant()}>
              Add variant
            </Button>
            <Button variant="secondary" size="sm" disabled={busy} onClick={() => void submit(test)}>
              Submit for Review
            </Button>
            <Button variant="secondary" size="sm" disabled={busy} onClick={() => void startOrStop(true)}>
              Start test
            </Button>
            <Button variant="secondary" size="sm" disabled={busy} onClick={() => void startOrStop(false)}>
              Stop test
            </Button>
            <Button variant="ghost" size="sm" disabled={resultsPage === null} onClick={() => resultsPage && void openExternal(resultsPage)}>
              View results in Apple Analytics
            </Button>
          </div>
        </Card>
      )}

      <Card className="cr-card">
        <h3>{tab === "library" ? "Find media by placement" : (page?.name ?? "Placement")}</h3>
        {page?.kind === "custom" && customState && (
          <div className="cr-row">
            <span className="cr-hint">{stateLabel(customState)}</span>
            {(customState === "APPROVED" || customState === "REPLACED_WITH_NEW_VERSION") && (
              <Button variant="secondary" size="sm" disabled={busy} onClick={() => void createDraft()}>
                Create new draft
              </Button>
            )}
          </div>
        )}
        <div className="cr-row">
          <LabeledSelect label="Language" value={language} onChange={setLanguage} options={languageOptions} />
          {canCreateLanguage && (
            <Button variant="secondary" size="sm" disabled={busy} onClick={() => void addLanguage()}>
              Create
            </Button>
          )}
          <LabeledSelect label="Placement" value={placementType} onChange={setPlacementType} options={PLACEMENT_TYPES.map((t) => ({ value: t, label: placementTypeLabel(t) }))} />
          <LabeledSelect label="Device" value={device} onChange={setDevice} options={groups.map((g) => ({ value: g, label: deviceLabel(specs, g) }))} />
          <Button variant="ghost" size="sm" onClick={editDesign}>
            Edit design
          </Button>
        </div>
        {page && specs && maximum === 0 && <p className="cr-hint">Apple does not currently offer this placement for this page.</p>}
      </Card>

      {tab !== "library" && (
        <Card className="cr-card">
          <div className="cr-row">
            <LabeledSelect
              label="Asset Library"
              value={chosenAsset}
              onChange={setChosenAsset}
              options={[{ value: "", label: "Choose a material" }, ...eligible.map((a) => ({ value: a.id!, label: `${text(attr(a, "fileName"))} · ${stateLabel(attr(a, "state"))}` }))]}
            />
            <Button disabled={busy || !localization || !eligible.some((a) => a.id === chosenAsset) || maximum === 0} onClick={() => void placeChosenAsset()}>
              Use on page
            </Button>
          </div>
          {chosen && (
            <figure className="cr-preview">
              <figcaption>Approximate App Store preview · {page?.name ?? "Main Page"}</figcaption>
              {/^https?:/.test(chosenVideo) ? <video src={chosenVideo} muted controls /> : chosenThumb ? <img src={chosenThumb} alt={text(attr(chosen, "fileName"))} /> : null}
            </figure>
          )}
          <ol className="cr-list" aria-label="Placements">
            {groupPlacements.map((p, index) => {
              const linked = (p.relationships?.image?.data ?? p.relationships?.video?.data) as { id?: string } | null | undefined;
              const asset = library.find((a) => a.id === linked?.id);
              return (
                <li key={p.id} className="cr-row">
                  <span>
                    {index + 1}. {asset ? text(attr(asset, "fileName")) : "Choose a material"} · {stateLabel(attr(p, "state"))}
                  </span>
                  {index > 0 && (
                    <Button variant="ghost" size="sm" disabled={busy} onClick={() => void moveUp(p)}>
                      Move up
                    </Button>
                  )}
                  <Button variant="ghost" size="sm" disabled={busy} onClick={() => void removePlacement(p)}>
                    Remove
                  </Button>
                </li>
              );
            })}
          </ol>
          {page?.kind === "custom" && localization && (
            <div className="cr-stack">
              <Field label="Promotional text">
                <TextArea value={promo} maxLength={170} onChange={(e) => setPromo(e.target.value)} />
              </Field>
              <Field label="Deep link">
                <TextInput value={deepLink} onChange={(e) => setDeepLink(e.target.value)} />
              </Field>
              <fieldset className="cr-keywords">
                <legend>Search keywords</legend>
                {keywords.map((k) => (
                  <Checkbox
                    key={k.id}
                    label={text(attr(k, "keyword"))}
                    checked={selectedKeywords.includes(k.id!)}
                    onChange={(on) => setSelectedKeywords((ids) => (on ? [...ids, k.id!] : ids.filter((id) => id !== k.id)))}
                  />
                ))}
              </fieldset>
              <div className="tv-actions">
                <Button disabled={busy} onClick={() => void saveCustomLanguage()}>
                  Save
                </Button>
                <Button variant="secondary" disabled={busy} onClick={() => void submit(page.reviewItem)}>
                  Submit for Review
                </Button>
                <Button variant="secondary" disabled={busy} onClick={() => void toggleVisible()}>
                  {listedVisible ? "Hide page" : "Make page visible"}
                </Button>
              </div>
            </div>
          )}
        </Card>
      )}

      {tab === "library" && (
        <>
          <Card className="cr-card">
            <div className="cr-row">
              <h3>Ready to upload</h3>
              <label className="tv-btn tv-btn-secondary tv-btn-sm">
                Import media
                <input
                  type="file"
                  className="u-sr-only"
                  accept="image/png,image/jpeg,video/mp4,video/quicktime"
                  onChange={(e) => {
                    const file = e.target.files?.[0];
                    e.target.value = "";
                    if (file) void importFile(file);
                  }}
                />
              </label>
              <Field label="Poster frame (seconds)">
                <TextInput type="number" min={0} step={0.1} value={posterTime} onChange={(e) => setPosterTime(e.target.value)} />
              </Field>
            </div>
            <p className="cr-hint">Upload materials to Asset Library, then choose where to use them.</p>
            {ready.length > 0 ? (
              <ul className="cr-list" aria-label="Ready to upload">
                {ready.map((m) => (
                  <li key={m._id ?? m.id ?? m.url} className="cr-row">
                    {m.kind === "image" && m.url && <img className="cr-thumb" src={m.url} alt="" />}
                    <span>
                      {m.fileName} · {m.width} × {m.height} · {m.locale || language}
                    </span>
                    <Button variant="secondary" size="sm" disabled={busy || !device} onClick={() => void uploadMaterial(m)}>
                      Upload to Apple
                    </Button>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="cr-hint">No materials fit this placement yet. Create a design or import a file in the required size.</p>
            )}
          </Card>
          <Card className="cr-card">
            <h3>In App Store Connect</h3>
            <div className="cr-row">
              <Field label="Find a file">
                <TextInput value={search} onChange={(e) => setSearch(e.target.value)} />
              </Field>
              <Checkbox label="Show archived" checked={showArchived} onChange={setShowArchived} />
            </div>
            {shownLibrary.length > 0 ? (
              <ul className="cr-list" aria-label="Asset Library">
                {shownLibrary.map((a) => {
                  const thumb = thumbnailUrl(a);
                  const state = stateLabel(attr(a, "state"));
                  return (
                    <li key={a.id} className="cr-row">
                      <button type="button" className="cr-thumb-button" aria-label={`Open ${text(attr(a, "fileName"))}`} onClick={() => setOpenedAsset(a)}>
                        {thumb ? <img className="cr-thumb" src={thumb} alt="" /> : <span className="cr-thumb" />}
                      </button>
                      <span>{text(attr(a, "fileName"))}</span>
                      <span className="cr-hint">{state.charAt(0).toUpperCase() + state.slice(1)}</span>
                    </li>
                  );
                })}
              </ul>
            ) : (
              <p className="cr-hint">No matching materials in App Store Connect.</p>
            )}
          </Card>
        </>
      )}

      {openedAsset && (
        <Dialog
          title={text(attr(openedAsset, "fileName"))}
          dismissable={!busy}
          onClose={() => setOpenedAsset(null)}
          footer={
            <>
              <Button variant="secondary" disabled={busy || !["PREPARE_FOR_SUBMISSION", "COMPLETE", "REJECTED"].includes(String(attr(openedAsset, "state")))} onClick={() => void submit(openedAsset)}>
                Submit for Review
              </Button>
              <Button variant="secondary" disabled={busy} onClick={() => void archive(openedAsset)}>
                {attr(openedAsset, "state") === "ARCHIVED" ? "Unarchive" : "Archive"}
              </Button>
            </>
          }
        >
          {thumbnailUrl(openedAsset) && <img className="cr-detail-image" src={thumbnailUrl(openedAsset)!} alt="" />}
          <p>Status: {stateLabel(attr(openedAsset, "state"))}</p>
          {assetErrorTexts(openedAsset).map((t) => (
            <p key={t} className="cr-error-text">
              {t}
            </p>
          ))}
          {error && <Notice tone="error">{error}</Notice>}
          {notice && <Notice tone="success">{notice}</Notice>}
        </Dialog>
      )}
    </div>
  );
}

/** A labelled select over value and label pairs. */
function LabeledSelect({ label, value, onChange, options }: { label: string; value: string; onChange: (value: string) => void; options: { value: string; label: string }[] }) {
  return (
    <Field label={label}>
      <Select value={value} onChange={(e: ChangeEvent<HTMLSelectElement>) => onChange(e.target.value)}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </Select>
    </Field>
  );
}
