import { useState } from "react";
import { useBackend } from "../backend/hooks";
import { openExternal } from "../errors/openExternal";
import { Button } from "../kit/Button";
import { Notice } from "../kit/status";
import { selectActiveProject, uiStore, useUiStore, type UiProject } from "../store/uiStore";
import { allowance, eligibleAssets, readyMaterials, specMappings, visibleLibrary, type CreativesTab } from "./assetLibraryModel";
import type { Resource } from "../shared/sync/syncSource";
import { ascAppPage } from "../shared/stores/consoleLinks";
import { RECONNECT_APPLE } from "../shared/stores/useStoreCredential";
import { AppleLibraryCard } from "./AppleLibraryCard";
import { AssetDetailDialog } from "./AssetDetailDialog";
import { customPageActions } from "./customPageActions";
import { CustomPageTextsForm } from "./CustomPageTextsForm";
import { materialActions } from "./materialActions";
import { pageAndTestActions } from "./pageAndTestActions";
import { PagePlacementsCard } from "./PagePlacementsCard";
import { PagesAndTestsCard } from "./PagesAndTestsCard";
import { placementActions } from "./placementActions";
import { PlacementPickerCard } from "./PlacementPickerCard";
import { ReadyToUploadCard } from "./ReadyToUploadCard";
import { attr } from "./resourceFields";
import { reviewActions } from "./reviewActions";
import { TestVariantsCard } from "./TestVariantsCard";
import { useActionRunner } from "./useActionRunner";
import { useAscCatalogue } from "./useAscCatalogue";
import { useLocalizationContent } from "./useLocalizationContent";
import { useProjectMedia } from "./useProjectMedia";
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

function CreativesView({ tab, project, app, versionId }: { tab: CreativesTab; project: UiProject; app: string; versionId: string }) {
  const backend = useBackend();
  const setProjectTab = useUiStore((s) => s.setProjectTab);
  const media = useProjectMedia(project.id);
  const consolePage = ascAppPage(app, (id) => `/apps/${id}/distribution`);
  const resultsPage = ascAppPage(app, (id) => `/analytics/app/${id}/acquisition/product-pages`);

  const { busy, error, setError, notice, setNotice, run } = useActionRunner();
  const { credential, keysRead, specs, library, customPages, tests, listErrors, page, setPage, pageRef, refresh } = useAscCatalogue({ tab, projectId: project.id, app, versionId, run, setError });
  const [language, setLanguage] = useState(project.primaryLocale ?? "en-US");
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
  const [importProgress, setImportProgress] = useState(0);
  const [deepLink, setDeepLink] = useState("");
  const [loadedDeepLink, setLoadedDeepLink] = useState("");
  const [customVersion, setCustomVersion] = useState<Resource | null>(null);
  const [posterTime, setPosterTime] = useState("0");

  const groups = specMappings(specs, placementType);
  const device = groups.includes(deviceChoice) ? deviceChoice : (groups[0] ?? "");
  const localization = page?.localizations.find((l) => attr(l, "locale") === language) ?? null;
  const { placements, loadPlacements, promo, setPromo, keywords, selectedKeywords, setSelectedKeywords, loadedKeywords } = useLocalizationContent({ credential, app, page, localization, setError });
  const { maximum } = allowance(specs, page, placementType, device, placements);
  const eligible = eligibleAssets(library, specs, placementType, device);
  const groupPlacements = placements.filter((p) => attr(p, "placementType") === placementType && attr(p, "placementGroup") === device);
  const ready = readyMaterials(media, library, specs, placementType, device);
  const shownLibrary = visibleLibrary(library, search, showArchived);
  const trafficValue = Number(traffic);

  const pagesAndTests = pageAndTestActions({
    credential, app, versionId, primaryLocale: project.primaryLocale, run, refresh, pageRef, page, setPage, language,
    name, setName, trafficValue, customPages, tests, test, setTest, variants, setVariants, setDeepLink, setLoadedDeepLink, setCustomVersion,
  });
  const placing = placementActions({ credential, run, setNotice, specs, library, page, localization, language, placementType, device, placements, groupPlacements, loadPlacements, chosenAsset });
  const custom = customPageActions({
    credential, run, setNotice, refresh, pageRef, page, localization, customVersion, promo, deepLink, loadedDeepLink, selectedKeywords, loadedKeywords,
    openCustomPage: pagesAndTests.openCustomPage,
  });
  const review = reviewActions({ credential, app, run, setNotice, refresh, pageRef, page });
  const materials = materialActions({
    backend, projectId: project.id, credential, app, run, setNotice, refresh, pageRef, specs, language, placementType, device, posterTime,
    setImportProgress, setChosenAsset, setProjectTab,
  });

  const listError = tab === "custom" ? listErrors.custom : tab === "tests" ? listErrors.tests : undefined;
  const canCreateLanguage = page && page.kind !== "main" && !localization;
  const customState = customVersion ? String(attr(customVersion, "state") ?? "") : "";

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
        <PagesAndTestsCard
          tab={tab}
          busy={busy}
          credential={credential}
          name={name}
          setName={setName}
          traffic={traffic}
          setTraffic={setTraffic}
          trafficValue={trafficValue}
          customPages={customPages}
          tests={tests}
          createCustomPage={pagesAndTests.createCustomPage}
          createTest={pagesAndTests.createTest}
          onOpenPage={(p) => run(() => pagesAndTests.openCustomPage(p))}
          onOpenTest={(t) => run(() => pagesAndTests.openTest(t))}
        />
      )}

      {tab === "tests" && test && (
        <TestVariantsCard
          test={test}
          variants={variants}
          page={page}
          busy={busy}
          name={name}
          resultsPage={resultsPage}
          onOpenVariant={(v) => run(() => pagesAndTests.openVariant(v))}
          addVariant={pagesAndTests.addVariant}
          submit={review.submit}
          startOrStop={pagesAndTests.startOrStop}
        />
      )}

      <PlacementPickerCard
        tab={tab}
        page={page}
        specs={specs}
        busy={busy}
        customState={customState}
        createDraft={custom.createDraft}
        language={language}
        setLanguage={setLanguage}
        canCreateLanguage={canCreateLanguage}
        addLanguage={pagesAndTests.addLanguage}
        placementType={placementType}
        setPlacementType={setPlacementType}
        device={device}
        setDevice={setDevice}
        groups={groups}
        editDesign={materials.editDesign}
        maximum={maximum}
      />

      {tab !== "library" && (
        <PagePlacementsCard
          page={page}
          localization={localization}
          busy={busy}
          library={library}
          eligible={eligible}
          chosenAsset={chosenAsset}
          setChosenAsset={setChosenAsset}
          maximum={maximum}
          groupPlacements={groupPlacements}
          placeChosenAsset={placing.placeChosenAsset}
          moveUp={placing.moveUp}
          removePlacement={placing.removePlacement}
        >
          {page?.kind === "custom" && localization && (
            <CustomPageTextsForm
              page={page}
              busy={busy}
              promo={promo}
              setPromo={setPromo}
              deepLink={deepLink}
              setDeepLink={setDeepLink}
              keywords={keywords}
              selectedKeywords={selectedKeywords}
              setSelectedKeywords={setSelectedKeywords}
              listedVisible={custom.listedVisible}
              saveCustomLanguage={custom.saveCustomLanguage}
              submit={review.submit}
              toggleVisible={custom.toggleVisible}
            />
          )}
        </PagePlacementsCard>
      )}

      {tab === "library" && (
        <>
          <ReadyToUploadCard
            ready={ready}
            busy={busy}
            language={language}
            device={device}
            posterTime={posterTime}
            setPosterTime={setPosterTime}
            importFile={materials.importFile}
            uploadMaterial={materials.uploadMaterial}
          />
          <AppleLibraryCard
            shownLibrary={shownLibrary}
            search={search}
            setSearch={setSearch}
            showArchived={showArchived}
            setShowArchived={setShowArchived}
            onOpen={setOpenedAsset}
          />
        </>
      )}

      {openedAsset && (
        <AssetDetailDialog
          openedAsset={openedAsset}
          busy={busy}
          error={error}
          notice={notice}
          onClose={() => setOpenedAsset(null)}
          submit={review.submit}
          archive={review.archive}
        />
      )}
    </div>
  );
}
