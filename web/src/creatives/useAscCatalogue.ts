// What the creatives view reads of the app in App Store Connect: the key it uses, Apple's asset
// specifications, the asset library, the custom pages and tests, and the page whose placements it edits.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureMessage } from "../errors/failure";
import { client } from "../native/client";
import { assetSpecifications, dataList, request, type AssetSpecifications, type Resource } from "../shared/sync/syncSource";
import { chooseCredential } from "../shared/stores/useStoreCredential";
import type { CreativesTab, SelectedPage } from "./assetLibraryModel";
import type { RunAction } from "./actionContext";

export interface AscCatalogueOptions {
  tab: CreativesTab;
  projectId: string;
  app: string;
  versionId: string;
  run: RunAction;
  setError: (error: string | null) => void;
}

export function useAscCatalogue({ tab, projectId, app, versionId, run, setError }: AscCatalogueOptions) {
  const [credential, setCredential] = useState("");
  const [keysRead, setKeysRead] = useState(false);
  const [specs, setSpecs] = useState<AssetSpecifications | null>(null);
  const [library, setLibrary] = useState<Resource[]>([]);
  const [customPages, setCustomPages] = useState<Resource[]>([]);
  const [tests, setTests] = useState<Resource[]>([]);
  const [listErrors, setListErrors] = useState<{ custom?: string; tests?: string }>({});
  const [page, setPage] = useState<SelectedPage | null>(null);

  const ask = (credentialId: string) => ({ credentialId });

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
    Promise.all([client.listCredentials(), client.getAscProjectCredential(projectId)]).then(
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

  return { credential, keysRead, specs, library, customPages, tests, listErrors, page, setPage, pageRef, refresh };
}
