import { useCallback, useEffect, useState, type ChangeEvent, type ReactNode } from "react";
import { failureMessage } from "../errors/failure";
import { ErrorNotice } from "../errors/ErrorNotice";
import { openExternal } from "../errors/openExternal";
import {
  announce,
  Badge,
  Button,
  CardHeader,
  confirmDialog,
  Page,
  SettingsCard,
  SetupGuideButton,
  SetupGuideDialog,
  SidebarHeading,
  SidebarItem,
  SidebarLayout,
  StatusDot,
  Tooltip,
  useFlash,
} from "../kit";
import { AppleIcon, BackIcon, CheckIcon, MegaphoneIcon } from "../kit/icons";
import { client } from "../native/client";
import { hasNativeBridge } from "../native/bridge";
import type { AppleAdsGeneratedKey } from "../native/types/ads";
import type { CredentialSummary } from "../native/types/shared";
import { selectActiveProject, useUiStore } from "../store/uiStore";
import { systemWords } from "../shared/ui/systemWords";
import { AssistantSettings, type McpStore } from "../mcp/public";
import { announceCredentialsUpdated } from "./announce";
import { AppleAdsFields, GoogleAdsFields, type AppleAdsInput, type GoogleAdsInput, type ManualClient } from "./adNetworkFields";
import { KeyIcon, PlayIcon, RefreshIcon } from "./icons";
import { setupGuides, type GuideId } from "./setupGuides";
import {
  AscKeyFields,
  ConnectionMessage,
  GooglePlayKeyFields,
  SavedKeyRow,
  takeFile,
  useAscKeyForm,
  useGooglePlayKeyForm,
} from "./storeKeyForms";

export type ProviderKey = "asc" | "google_play" | "google_ads" | "apple_ads";
type Kind = CredentialSummary["kind"];

interface Provider {
  key: ProviderKey;
  title: string;
  icon: ReactNode;
  kind: Kind;
  guide: GuideId;
}

export const connectionProviders: readonly Provider[] = [
  { key: "asc", title: "App Store Connect", icon: <AppleIcon />, kind: "app_store_connect", guide: "app-store-connect" },
  { key: "google_play", title: "Google Play", icon: <PlayIcon />, kind: "google_play", guide: "google-play" },
  { key: "google_ads", title: "Google Ads", icon: <MegaphoneIcon />, kind: "google_ads", guide: "google-ads" },
  { key: "apple_ads", title: "Apple Search Ads", icon: <AppleIcon />, kind: "apple_ads", guide: "apple-ads" },
];

const isConnected = (list: readonly CredentialSummary[], kind: Kind) => list.some((c) => c.kind === kind && c.configured);
const firstOf = (list: readonly CredentialSummary[], kind: Kind) => list.find((c) => c.kind === kind);
const firstConfigured = (list: readonly CredentialSummary[], kind: Kind) => list.find((c) => c.kind === kind && c.configured);

/** The section the view opens on: the first provider not yet connected, or App Store Connect when all are. */
export function initialSection(list: readonly CredentialSummary[]): ProviderKey {
  return connectionProviders.find((p) => !isConnected(list, p.kind))?.key ?? "asc";
}

const ASC_CONNECTED = "Connected. Pick the app in Store listing.";
const PLAY_CONNECTED = "Connected. Pick the app in the Stores tab.";
const GOOGLE_ADS_CONNECTED = "Connected. Pick a test account in Marketing.";
const APPLE_ADS_CONNECTED = "Connected. Pick the account in Marketing.";
/** Said once a store key is kept: the form that was focused gives way to the saved-key row. */
const SAVED = `Saved in ${systemWords.keyring}.`;

const withSummary = (list: CredentialSummary[], summary: CredentialSummary) => [...list.filter((c) => c.id !== summary.id), summary];
const replaceKind = (list: CredentialSummary[], kind: Kind, summary: CredentialSummary) => [...list.filter((c) => c.kind !== kind), summary];

export function SettingsPage() {
  const [credentials, setCredentials] = useState<CredentialSummary[]>([]);
  const [listError, setListError] = useState<unknown>(null);
  const [section, setSection] = useState<ProviderKey | "mcp" | null>(null);
  const [guide, setGuide] = useState<GuideId | null>(null);
  const [replacing, setReplacing] = useState<"asc" | "google_play" | null>(null);
  const [busy, setBusy] = useState<ProviderKey | null>(null);
  const [ascMessage, setAscMessage] = useState<string | null>(null);
  const [playMessage, setPlayMessage] = useState<string | null>(null);
  const [testFlash, flashTest] = useFlash(1500);

  const [googleAdsMessage, setGoogleAdsMessage] = useState<string | null>(null);
  const [appleAdsMessage, setAppleAdsMessage] = useState<string | null>(null);
  const [googleAdsInput, setGoogleAdsInput] = useState<GoogleAdsInput>({ label: "Google Ads", developerToken: "", oauthClientJson: "" });
  const [manualClient, setManualClient] = useState<ManualClient>({ clientId: "", clientSecret: "" });
  const [oauthFileName, setOauthFileName] = useState("");
  const [appleAdsInput, setAppleAdsInput] = useState<AppleAdsInput>({ label: "Apple Ads", clientId: "", teamId: "", keyId: "" });
  const [pendingKey, setPendingKey] = useState<AppleAdsGeneratedKey | null>(null);
  const [keyFile, setKeyFile] = useState({ name: "", privateKeyPem: "" });

  const ascForm = useAscKeyForm();
  const playForm = useGooglePlayKeyForm();
  const project = useUiStore(selectActiveProject);
  const fromProject = useUiStore((s) => s.settingsFromProject);
  const navigate = useUiStore((s) => s.navigate);

  const load = useCallback(async () => {
    setListError(null);
    try {
      const list = await client.listCredentials();
      setCredentials(list);
      setSection((current) => current ?? initialSection(list));
    } catch (failure) {
      setListError(failure);
    }
  }, []);

  useEffect(() => {
    void load();
    client.pendingAppleAdsKey().then(
      (key) => {
        if (key) setPendingKey(key);
      },
      () => {},
    );
  }, [load]);

  // Runs one section's operation: busy names its provider until the end of the last one started.
  const run = async (provider: ProviderKey, work: () => Promise<void>, onFailure: (message: string) => void) => {
    setBusy(provider);
    try {
      await work();
    } catch (failure) {
      onFailure(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const connected = (kind: Kind) => isConnected(credentials, kind);
  const shown = section ?? "asc";

  // ---- App Store Connect ----
  const ascConnected = connected("app_store_connect");
  const ascFormShown = !ascConnected || replacing === "asc";
  // The outcomes a section shows (or, for App Store Connect's success, does not show) are also
  // said by the window's announcer: a notice that appears with its text already in is not always read.
  const saveAsc = () => {
    let saved = false;
    return run(
      "asc",
      async () => {
        setAscMessage(null);
        const summary = await ascForm.save();
        saved = true;
        setCredentials((list) => withSummary(list, summary));
        await client.testAscConnection(summary.id);
        setAscMessage(ASC_CONNECTED);
        setReplacing(null);
        announce(`${SAVED} ${ASC_CONNECTED}`);
      },
      (message) => {
        setAscMessage(message);
        // The failure is an alert of its own; that the key was kept is said here.
        if (saved) announce(SAVED);
      },
    );
  };
  const testAsc = () => {
    const credential = firstConfigured(credentials, "app_store_connect");
    if (!credential) return;
    void run(
      "asc",
      async () => {
        setAscMessage(null);
        await client.testAscConnection(credential.id);
        setAscMessage(ASC_CONNECTED);
        flashTest();
        announce(ASC_CONNECTED);
      },
      setAscMessage,
    );
  };

  // ---- Google Play ----
  const playConnected = connected("google_play");
  const playFormShown = !playConnected || replacing === "google_play";
  const savePlay = () =>
    run(
      "google_play",
      async () => {
        setPlayMessage(null);
        const summary = await playForm.save();
        setCredentials((list) => withSummary(list, summary));
        setPlayMessage(PLAY_CONNECTED);
        setReplacing(null);
        announce(`${SAVED} ${PLAY_CONNECTED}`);
      },
      setPlayMessage,
    );

  // ---- Google Ads ----
  const googleAdsConnected = connected("google_ads");
  const chooseOauthClient = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = takeFile(event);
    if (!file) return;
    setGoogleAdsMessage(null);
    try {
      const text = await file.text();
      const parsed = JSON.parse(text) as { installed?: { client_id?: unknown } } | null;
      if (!parsed?.installed || !parsed.installed.client_id) {
        throw new Error("Choose a Desktop OAuth client JSON downloaded from Google Cloud.");
      }
      setGoogleAdsInput((v) => ({ ...v, oauthClientJson: text }));
      setManualClient({ clientId: "", clientSecret: "" });
      setOauthFileName(file.name);
    } catch (failure) {
      setGoogleAdsInput((v) => ({ ...v, oauthClientJson: "" }));
      setOauthFileName("");
      setGoogleAdsMessage(failureMessage(failure));
    }
  };
  const typeManualClient = (pair: ManualClient) => {
    setManualClient(pair);
    setOauthFileName("");
    const clientId = pair.clientId.trim();
    const clientSecret = pair.clientSecret.trim();
    const json = clientId && clientSecret ? JSON.stringify({ installed: { client_id: clientId, client_secret: clientSecret } }) : "";
    setGoogleAdsInput((v) => ({ ...v, oauthClientJson: json }));
  };
  const connectGoogleAds = () =>
    run(
      "google_ads",
      async () => {
        setGoogleAdsMessage("Finish signing in in your browser.");
        const summary = await client.connectGoogleAds(googleAdsInput);
        setCredentials((list) => replaceKind(list, "google_ads", summary));
        setGoogleAdsInput((v) => ({ ...v, developerToken: "", oauthClientJson: "" }));
        setManualClient({ clientId: "", clientSecret: "" });
        setOauthFileName("");
        setGoogleAdsMessage(GOOGLE_ADS_CONNECTED);
        announceCredentialsUpdated();
        announce(GOOGLE_ADS_CONNECTED);
      },
      setGoogleAdsMessage,
    );

  // ---- Apple Ads ----
  const appleAdsConnected = connected("apple_ads");
  const generateAppleAdsKey = async () => {
    setAppleAdsMessage(null);
    try {
      setPendingKey(await client.generateAppleAdsKey());
      setKeyFile({ name: "", privateKeyPem: "" });
    } catch (failure) {
      setAppleAdsMessage(failureMessage(failure));
    }
  };
  const chooseAppleAdsKey = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = takeFile(event);
    if (!file) return;
    try {
      const text = await file.text();
      if (!text.includes("PRIVATE KEY")) throw new Error("The selected file is not a private key.");
      setKeyFile({ name: file.name, privateKeyPem: text });
      setPendingKey(null);
    } catch (failure) {
      setKeyFile({ name: "", privateKeyPem: "" });
      setAppleAdsMessage(failureMessage(failure));
    }
  };
  const connectAppleAds = () =>
    run(
      "apple_ads",
      async () => {
        setAppleAdsMessage(null);
        const summary = await client.saveAppleAdsCredential({
          ...appleAdsInput,
          ...(keyFile.privateKeyPem ? { privateKeyPem: keyFile.privateKeyPem } : {}),
        });
        setCredentials((list) => replaceKind(list, "apple_ads", summary));
        setAppleAdsInput((v) => ({ ...v, clientId: "", teamId: "", keyId: "" }));
        setPendingKey(null);
        setKeyFile({ name: "", privateKeyPem: "" });
        setAppleAdsMessage(APPLE_ADS_CONNECTED);
        announceCredentialsUpdated();
        announce(APPLE_ADS_CONNECTED);
      },
      setAppleAdsMessage,
    );

  const disconnect = async (provider: "google_ads" | "apple_ads") => {
    const google = provider === "google_ads";
    const credential = firstConfigured(credentials, provider);
    if (!credential) return;
    const confirmed = await confirmDialog({
      title: google ? "Disconnect Google Ads?" : "Disconnect Apple Ads?",
      message: "Its keys are removed from this device.",
      confirmLabel: "Disconnect",
      destructive: true,
    });
    if (!confirmed) return;
    const setMessage = google ? setGoogleAdsMessage : setAppleAdsMessage;
    await run(
      provider,
      async () => {
        setMessage(null);
        if (google) await client.disconnectGoogleAds(credential.id);
        else await client.disconnectAppleAds(credential.id);
        setCredentials((list) => list.filter((c) => c.id !== credential.id));
        const done = google ? "Google Ads disconnected." : "Apple Ads disconnected.";
        setMessage(done);
        announceCredentialsUpdated();
        announce(done);
      },
      setMessage,
    );
  };

  // ---- Layout ----
  const provider = connectionProviders.find((p) => p.key === shown);

  const header = (p: Provider, actions: ReactNode) => (
    <CardHeader
      title={p.title}
      icon={p.icon}
      actions={
        <>
          {p.key === "google_ads" && (
            <Badge tone="amber" title="Works with Google Ads test accounts for now">
              Preview
            </Badge>
          )}
          {connected(p.kind) ? (
            <Badge tone="green">
              <CheckIcon size={12} /> Connected
            </Badge>
          ) : (
            <Badge tone="slate">Not set</Badge>
          )}
          <SetupGuideButton onClick={() => setGuide(p.guide)} />
          {actions}
        </>
      }
    />
  );

  const ascCard = (p: Provider) => (
    <SettingsCard>
      {header(
        p,
        <>
          <Button
            variant="secondary"
            size="sm"
            disabled={!ascConnected}
            loading={busy === "asc" && ascConnected}
            onClick={testAsc}
          >
            {testFlash ? <CheckIcon size={14} /> : <RefreshIcon size={14} />} Test
          </Button>
          {replacing === "asc" && ascConnected && (
            <Button variant="ghost" size="sm" onClick={() => setReplacing(null)}>
              Cancel
            </Button>
          )}
          {ascFormShown && (
            <Button size="sm" disabled={!ascForm.canSave} loading={busy === "asc" && !ascConnected} onClick={() => void saveAsc()}>
              Save
            </Button>
          )}
        </>,
      )}
      {ascMessage && !ascMessage.startsWith("Connected") && <ConnectionMessage message={ascMessage} />}
      {ascFormShown ? (
        <AscKeyFields form={ascForm} />
      ) : (
        <SavedKeyRow label={firstOf(credentials, "app_store_connect")?.label ?? ""} onReplace={() => setReplacing("asc")} />
      )}
    </SettingsCard>
  );

  const playCard = (p: Provider) => (
    <SettingsCard>
      {header(
        p,
        playFormShown && (
          <>
            {playConnected && (
              <Button variant="ghost" size="sm" onClick={() => setReplacing(null)}>
                Cancel
              </Button>
            )}
            <Button size="sm" disabled={!playForm.canSave} loading={busy === "google_play"} onClick={() => void savePlay()}>
              Save
            </Button>
          </>
        ),
      )}
      {playMessage && <ConnectionMessage message={playMessage} />}
      {playFormShown ? (
        <GooglePlayKeyFields form={playForm} />
      ) : (
        <SavedKeyRow label={firstOf(credentials, "google_play")?.label ?? ""} onReplace={() => setReplacing("google_play")} />
      )}
    </SettingsCard>
  );

  const googleAdsCard = (p: Provider) => (
    <SettingsCard>
      {header(
        p,
        googleAdsConnected ? (
          <Button variant="secondary" size="sm" loading={busy === "google_ads"} onClick={() => void disconnect("google_ads")}>
            Disconnect
          </Button>
        ) : (
          <Button
            size="sm"
            loading={busy === "google_ads"}
            disabled={googleAdsInput.developerToken.trim() === "" || googleAdsInput.oauthClientJson === ""}
            onClick={() => void connectGoogleAds()}
          >
            Connect
          </Button>
        ),
      )}
      {googleAdsMessage && <ConnectionMessage message={googleAdsMessage} pending={busy === "google_ads"} />}
      {!googleAdsConnected && (
        <GoogleAdsFields
          input={googleAdsInput}
          setInput={setGoogleAdsInput}
          oauthFileName={oauthFileName}
          onChooseClient={(e) => void chooseOauthClient(e)}
          manualClient={manualClient}
          onTypeClient={typeManualClient}
        />
      )}
    </SettingsCard>
  );

  const appleAdsReady =
    appleAdsInput.clientId.trim() !== "" &&
    appleAdsInput.teamId.trim() !== "" &&
    appleAdsInput.keyId.trim() !== "" &&
    (pendingKey != null || keyFile.privateKeyPem !== "");

  const appleAdsCard = (p: Provider) => (
    <SettingsCard>
      {header(
        p,
        appleAdsConnected ? (
          <Button variant="secondary" size="sm" loading={busy === "apple_ads"} onClick={() => void disconnect("apple_ads")}>
            Disconnect
          </Button>
        ) : (
          <Button size="sm" loading={busy === "apple_ads"} disabled={!appleAdsReady} onClick={() => void connectAppleAds()}>
            Connect
          </Button>
        ),
      )}
      {appleAdsMessage && <ConnectionMessage message={appleAdsMessage} />}
      {!appleAdsConnected && (
        <AppleAdsFields
          input={appleAdsInput}
          setInput={setAppleAdsInput}
          pendingKey={pendingKey}
          keyFileName={keyFile.name}
          onGenerate={() => void generateAppleAdsKey()}
          onChooseKey={(e) => void chooseAppleAdsKey(e)}
        />
      )}
    </SettingsCard>
  );

  const cards: Record<ProviderKey, (p: Provider) => ReactNode> = {
    asc: ascCard,
    google_play: playCard,
    google_ads: googleAdsCard,
    apple_ads: appleAdsCard,
  };

  const sidebar = (
    <div className="tv-col tv-gap-sm" style={{ height: "100%" }}>
      {fromProject && project && (
        <SidebarItem icon={<BackIcon />} label={`Back to ${project.name}`} onClick={() => navigate("project")} />
      )}
      <SidebarHeading>Integrations</SidebarHeading>
      <SidebarItem active={shown === "mcp"} icon={<KeyIcon />} label="MCP" onClick={() => setSection("mcp")} />
      {connectionProviders.map((p) => (
        <SidebarItem
          key={p.key}
          active={shown === p.key}
          icon={p.icon}
          label={p.title}
          onClick={() => setSection(p.key)}
          trailing={
            <Tooltip label={connected(p.kind) ? "Connected" : "Not set"}>
              <span>
                <StatusDot tone={connected(p.kind) ? "green" : "slate"} label={connected(p.kind) ? "Connected" : "Not set"} />
              </span>
            </Tooltip>
          }
        />
      ))}
      <p className="tv-small tv-muted tv-row tv-gap-xs" style={{ marginTop: "auto" }}>
        <KeyIcon size={12} /> Keys stay in the {systemWords.keyStore} on this device.
      </p>
    </div>
  );

  return (
    <>
      <h1 className="u-sr-only" tabIndex={-1}>
        Settings
      </h1>
      <SidebarLayout sidebar={sidebar} label="Integrations">
        <Page width="form">
          {shown === "mcp" && <AssistantsSection />}
          {listError != null && <ErrorNotice error={listError} onRetry={() => void load()} />}
          {provider && cards[provider.key](provider)}
        </Page>
        {guide && <SetupGuideDialog guide={setupGuides[guide]} onClose={() => setGuide(null)} onOpenLink={(url) => void openExternal(url)} />}
      </SidebarLayout>
    </>
  );
}

function AssistantsSection() {
  const [activity, setActivity] = useState<McpStore | null>(null);
  useEffect(() => {
    let live = true;
    void import("../mcp/publicService").then(({ service }) => {
      if (!live) return;
      setActivity(() => service.useMcp);
      // Inside the application the assistants' host reads the journal at sign-in; the browser's
      // demonstration has no host, so the panel reads it itself.
      if (!hasNativeBridge() && service.useMcp.getState().operations.length === 0) void service.loadOperations().catch(() => undefined);
    });
    return () => {
      live = false;
    };
  }, []);
  return activity && <AssistantSettings activity={activity} />;
}
