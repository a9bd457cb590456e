import { useEffect, useMemo, useState } from "react";
import { api } from "../backend";
import { useQueryState } from "../backend/queryState";
import { failureMessage } from "../errors/failure";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button, FailedPanel, PreviewSelect } from "../kit";
import { MegaphoneIcon } from "../kit/icons";
import { client } from "../native/client";
import { selectActiveProject, useUiStore, type UiProject } from "../store/uiStore";
import { targetGroup } from "../frame/targets";
import { AppleSearchAdsPanel } from "./apple/AppleSearchAdsPanel";
import { resolveCredentials, type MarketingCredentials } from "./credentials";
import { PREVIEW_NOTE } from "./format";
import { GoogleAdsPanel } from "./google/GoogleAdsPanel";
import { KeyIcon } from "./icons";
import { NETWORK_LABELS, readNetwork, storeNetwork } from "./network";
import { LoadingState, MarketingFrame, MarketingToolbar, PromptState } from "./pieces";
import type { AdProvider, MarketingAsset } from "./records";

/** A project with a target list passes only when one target is of the App Store and not desktop. */
export function hasAppStoreTarget(targets: readonly string[] | undefined): boolean {
  if (!targets) return true;
  return targets.some((t) => targetGroup(t) === "appStore");
}

interface ImageRow {
  _id?: string;
  assetId?: string;
  kind?: string;
  fileName?: string;
  url?: string | null;
}

/** Icons first, then uploaded editor assets; only those with an address. */
export function marketingAssets(icons: readonly ImageRow[], editorAssets: readonly ImageRow[]): MarketingAsset[] {
  const out: MarketingAsset[] = [];
  const add = (row: ImageRow, icon: boolean) => {
    if (!row.url) return;
    const kind = icon ? "icon" : row.kind ?? "image";
    out.push({
      assetId: String(row.assetId ?? row._id ?? ""),
      kind,
      name: row.fileName || (icon ? "App icon" : `${kind} asset`),
      url: row.url,
    });
  };
  for (const row of icons) add(row, true);
  for (const row of editorAssets) add(row, false);
  return out;
}

function NetworkSelect({ value, onChange }: { value: AdProvider; onChange: (next: AdProvider) => void }) {
  return (
    <PreviewSelect
      ariaLabel="Ad network"
      value={value}
      onChange={(v) => onChange(v === "google_ads" ? "google_ads" : "apple_search_ads")}
      options={[
        { value: "apple_search_ads", label: NETWORK_LABELS.apple_search_ads },
        { value: "google_ads", label: NETWORK_LABELS.google_ads, meta: `Preview. ${PREVIEW_NOTE}` },
      ]}
    />
  );
}

/** The Marketing section: checks the project can run ads, picks the network and its credential. */
export default function MarketingPage() {
  const project = useUiStore(selectActiveProject);
  const setProjectTab = useUiStore((s) => s.setProjectTab);
  if (!project) return <PromptState title="Open a project first." />;
  if (!hasAppStoreTarget(project.targets)) {
    return (
      <PromptState
        icon={<MegaphoneIcon size={28} />}
        title="Ads need an iOS app"
        hint="Apple Ads and Google Ads campaigns promote App Store apps for now."
        action={<Button onClick={() => setProjectTab(project.id, "general")}>Add iOS in General</Button>}
      />
    );
  }
  if (!project.ascAppId) {
    return (
      <PromptState
        icon={<MegaphoneIcon size={28} />}
        title="Connect an iOS app first"
        hint="Ads need the app's App Store ID from Stores."
        action={<Button onClick={() => setProjectTab(project.id, "stores")}>Open Stores</Button>}
      />
    );
  }
  return <MarketingForProject key={project.id} project={project} appId={project.ascAppId} />;
}

function useCredentials(projectId: string) {
  const [state, setState] = useState<{ credentials: MarketingCredentials | null; error: unknown }>({ credentials: null, error: null });
  useEffect(() => {
    let live = true;
    resolveCredentials(client, projectId).then(
      (credentials) => live && setState({ credentials, error: null }),
      (error: unknown) => live && setState({ credentials: { googleAds: null, appleAds: null }, error }),
    );
    return () => {
      live = false;
    };
  }, [projectId]);
  return state;
}

function MarketingForProject({ project, appId }: { project: UiProject; appId: string }) {
  const openSettings = useUiStore((s) => s.openSettings);
  const [network, setNetwork] = useState<AdProvider>(() => readNetwork(project.id));
  const { credentials, error } = useCredentials(project.id);
  const choose = (next: AdProvider) => {
    storeNetwork(project.id, next);
    setNetwork(next);
  };
  const selector = <NetworkSelect value={network} onChange={choose} />;
  const notice = error ? <ErrorNotice error={error} /> : null;

  if (!credentials) {
    return (
      <MarketingFrame toolbar={<MarketingToolbar network={selector} />}>
        <LoadingState />
      </MarketingFrame>
    );
  }
  const credentialId = network === "google_ads" ? credentials.googleAds : credentials.appleAds;
  if (!credentialId) {
    const google = network === "google_ads";
    return (
      <MarketingFrame toolbar={<MarketingToolbar network={selector} />}>
        {notice}
        <PromptState
          icon={<KeyIcon size={28} />}
          title={google ? "Connect Google Ads" : "Connect Apple Ads"}
          hint={google ? `Preview. ${PREVIEW_NOTE}. Keys stay on this device.` : "Keys stay on this device."}
          action={<Button onClick={openSettings}>Open Settings</Button>}
        />
      </MarketingFrame>
    );
  }
  const common = { projectId: project.id, projectName: project.name, appId, credentialId, network: selector, notice };
  return network === "google_ads" ? <GoogleAdsWithAssets {...common} /> : <AppleSearchAdsPanel {...common} />;
}

function GoogleAdsWithAssets(props: Omit<Parameters<typeof GoogleAdsPanel>[0], "assets">) {
  // The pictures only feed the campaign images: a failed read is said above the panel, which keeps working.
  const iconsRead = useQueryState<ImageRow[]>(api.assets.listIcons, { projectId: props.projectId });
  const assetsRead = useQueryState<ImageRow[]>(api.assets.listEditorAssets, { projectId: props.projectId, uploadedOnly: true });
  const icons = iconsRead.data;
  const editorAssets = assetsRead.data;
  const assets = useMemo(() => marketingAssets(icons ?? [], editorAssets ?? []), [icons, editorAssets]);
  const failed = [iconsRead, assetsRead].find((r) => r.error !== undefined);
  return (
    <>
      {failed && <FailedPanel title="The project's pictures could not load" message={failureMessage(failed.error)} onRetry={() => [iconsRead, assetsRead].forEach((r) => r.error !== undefined && r.retry())} />}
      <GoogleAdsPanel {...props} assets={assets} />
    </>
  );
}
