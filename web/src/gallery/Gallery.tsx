import { useEffect, useState } from "react";
import { client, hasNativeBridge } from "../native/client";
import type { AppleReleaseStatus, CredentialSummary } from "../native/types";
import { ErrorNotice } from "../errors/ErrorNotice";
import { formatBytes } from "../errors/failure";
import {
  Badge,
  Button,
  Card,
  CardHeader,
  Checkbox,
  ColorField,
  ColorPicker,
  ContextMenu,
  CopyButton,
  Dialog,
  EmptyState,
  Field,
  FilePicker,
  FloatingToolbar,
  FramedMedia,
  IconButton,
  MissingImage,
  Notice,
  OptionCards,
  Page,
  PageHeader,
  Panel,
  PanelHeader,
  PanelSection,
  PreviewSelect,
  ProgressBar,
  PropertyGrid,
  PropertyRow,
  RadioList,
  SafeImage,
  SaveStateIndicator,
  ScrubNumberField,
  Section,
  SegmentedControl,
  Select,
  SettingsCard,
  SettingsRow,
  SetupGuideButton,
  SetupGuideDialog,
  SidebarHeading,
  SidebarItem,
  SidebarLayout,
  Slider,
  SplitPane,
  StatusDot,
  Switch,
  TextArea,
  TextInput,
  Toast,
  ToastStack,
  ToggleChip,
  Toolbar,
  Tooltip,
  confirmDialog,
  promptDialog,
} from "../kit";
import { CheckIcon, CopyIcon, QuestionIcon } from "../kit/icons";
import { systemWords } from "../shared/ui/systemWords";

const phoneFrame =
  "data:image/svg+xml," +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="200"><rect x="2" y="2" width="96" height="196" rx="16" fill="none" stroke="#18181b" stroke-width="4"/></svg>',
  );
const screenImage =
  "data:image/svg+xml," +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="90" height="180"><defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2a0f5e"/><stop offset="1" stop-color="#7c3aed"/></linearGradient></defs><rect width="90" height="180" fill="url(#g)"/><circle cx="45" cy="60" r="18" fill="#fde68a"/></svg>',
  );

let demoLoad: Promise<{ credentials: CredentialSummary[]; release: AppleReleaseStatus }> | null = null;

/** Walks the demonstration back end once per page, however often the gallery mounts. */
function loadDemo() {
  demoLoad ??= (async () => {
    await client.saveAscCredential({ label: "Demo team key", keyId: "ABC123", privateKeyPem: "demo" });
    return {
      credentials: await client.listCredentials(),
      release: await client.getAppleReleaseStatus({ credentialId: "demo", appId: "demo-app" }),
    };
  })();
  return demoLoad;
}

/** Every kit component, rendered against the demonstration back end. Development only. */
export function Gallery() {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const [color, setColor] = useState("#2a0f5e");
  const [scrub, setScrub] = useState(12);
  const [slider, setSlider] = useState(0.4);
  const [checked, setChecked] = useState(true);
  const [segment, setSegment] = useState<"apple" | "google_play">("apple");
  const [card, setCard] = useState<"phone" | "tablet">("phone");
  const [radio, setRadio] = useState("internal");
  const [font, setFont] = useState("inter");
  const [locale, setLocale] = useState("en-US");
  const [release, setRelease] = useState<AppleReleaseStatus | null>(null);
  const [credentials, setCredentials] = useState<CredentialSummary[]>([]);
  const [answer, setAnswer] = useState("");

  useEffect(() => {
    void loadDemo().then(({ credentials, release }) => {
      setCredentials(credentials);
      setRelease(release);
    });
  }, []);

  return (
    <SidebarLayout
      label="Gallery"
      sidebar={
        <>
          <SidebarHeading action={<Badge tone="blue">{hasNativeBridge() ? "native" : "demo"}</Badge>}>Gallery</SidebarHeading>
          <SidebarItem active label="Components" icon={<CheckIcon />} />
          <SidebarItem label="Release" trailing={<StatusDot tone="amber" />} />
          <SidebarItem label="Settings" />
        </>
      }
    >
      <Page width="wide">
        <PageHeader title="Component kit" hint="Every component of the kit in demonstration mode" actions={<CopyButton text="gallery" />} />
        <div className="gallery-grid">
          <Section title="Buttons" actions={<Badge tone="green">ready</Badge>}>
            <div className="gallery-stack">
              <div className="gallery-row">
                <Button>Primary</Button>
                <Button variant="secondary">Secondary</Button>
                <Button variant="ghost">Ghost</Button>
                <Button variant="danger">Delete</Button>
                <Button variant="ai">Write with AI</Button>
              </div>
              <div className="gallery-row">
                <Button size="sm" loading>
                  Saving
                </Button>
                <Button size="lg" tooltip="Disabled for now" disabled>
                  Large
                </Button>
                <IconButton label="Copy" shortcut="Ctrl+C">
                  <CopyIcon />
                </IconButton>
                <IconButton label="Active" active variant="secondary">
                  <CheckIcon />
                </IconButton>
                <SetupGuideButton onClick={() => setGuideOpen(true)} />
                <Tooltip label="A tooltip">
                  <Button variant="secondary" size="sm">
                    Hover me
                  </Button>
                </Tooltip>
              </div>
              <div className="gallery-row">
                <Button variant="secondary" size="sm" onClick={() => setDialogOpen(true)}>
                  Open dialog
                </Button>
                <Button
                  variant="secondary"
                  size="sm"
                  onClick={() => void confirmDialog({ title: "Delete project", message: "This cannot be undone.", requireText: "DELETE", destructive: true, confirmLabel: "Delete" }).then((ok) => setAnswer(String(ok)))}
                >
                  Confirm
                </Button>
                <Button variant="secondary" size="sm" onClick={() => void promptDialog({ title: "Rename project", value: "Northstar" }).then((t) => setAnswer(String(t)))}>
                  Prompt
                </Button>
                {answer && <span className="tv-muted">Answer: {answer}</span>}
              </div>
            </div>
          </Section>

          <Section title="Status">
            <div className="gallery-stack">
              <Notice>Sample data answers every command here.</Notice>
              <Notice tone="success" onDismiss={() => {}}>
                Listing published.
              </Notice>
              <Notice tone="warning">Build 53 is still processing.</Notice>
              <ErrorNotice error={{ data: "RATE_LIMITED:90000" }} onRetry={() => {}} />
              <ProgressBar label="Export" value={0.62} />
              <ProgressBar label="Upload" />
              <div className="gallery-row">
                <Badge>slate</Badge>
                <Badge tone="blue">blue</Badge>
                <Badge tone="green">green</Badge>
                <Badge tone="amber" title="Waiting">
                  amber
                </Badge>
                <Badge tone="red">red</Badge>
                <StatusDot tone="green" />
                <StatusDot tone="red" />
                <SaveStateIndicator state="saved" />
                <SaveStateIndicator state="saving" />
                <SaveStateIndicator state="invalid" />
                <SaveStateIndicator state="conflict" message={`Edited on ${systemWords.anotherComputer}`} />
                <SaveStateIndicator state="error" />
              </div>
            </div>
          </Section>

          <Section title="Inputs">
            <div className="gallery-stack">
              <Field label="App name" hint="Shown on the store" description="At most 30 characters.">
                <TextInput defaultValue="Northstar" />
              </Field>
              <Field label="Subtitle" error="The subtitle is too long.">
                <TextInput defaultValue="Plan trips under the stars, every night of the year" />
              </Field>
              <Field label="Description">
                <TextArea defaultValue="Northstar helps you find dark skies." />
              </Field>
              <Field label="Locale">
                <Select value={locale} onChange={(e) => setLocale(e.target.value)}>
                  <option value="">Choose a language</option>
                  <optgroup label="Common">
                    <option value="en-US">English (U.S.)</option>
                    <option value="de-DE">German</option>
                  </optgroup>
                  <option value="fr-FR">French</option>
                  <option value="ja" disabled>
                    Japanese
                  </option>
                </Select>
              </Field>
              <PreviewSelect
                ariaLabel="Font"
                value={font}
                onChange={setFont}
                options={[
                  { value: "inter", label: "Inter", meta: "Sans" },
                  { value: "georgia", label: "Georgia", labelStyle: { fontFamily: "Georgia" }, meta: "Serif" },
                  { value: "mono", label: "Menlo", labelStyle: { fontFamily: "monospace" }, meta: "Mono" },
                ]}
              />
              <FilePicker accept=".p8" fileName="AuthKey_ABC123.p8" onChange={() => {}} />
              <FilePicker accept=".json" onChange={() => {}} />
            </div>
          </Section>

          <Section title="Choices and numbers">
            <div className="gallery-stack">
              <div className="gallery-row">
                <ColorPicker value={color} onChange={setColor} />
                <ColorField label="Background" value={color} onChange={setColor} tag="BG" />
              </div>
              <ScrubNumberField label="W" value={scrub} onChange={setScrub} suffix="px" min={0} />
              <Slider label="Opacity" value={slider} min={0} max={1} step={0.01} onChange={setSlider} />
              <Checkbox checked={checked} onChange={setChecked} label="Release after approval" description="Goes live as soon as review passes." />
              <div className="gallery-row">
                <Switch checked={checked} onChange={setChecked} label="Automatic release" />
                <Switch checked={false} label="Indicator" />
                <ToggleChip on>en-US</ToggleChip>
                <ToggleChip on={false}>de-DE</ToggleChip>
              </div>
              <SegmentedControl
                ariaLabel="Store"
                value={segment}
                onChange={setSegment}
                options={[
                  { value: "apple", label: "App Store", description: "Apple" },
                  { value: "google_play", label: "Google Play", description: "Google" },
                ]}
              />
              <OptionCards
                ariaLabel="Device"
                value={card}
                onChange={setCard}
                options={[
                  { value: "phone", label: "Phone", icon: <CheckIcon /> },
                  { value: "tablet", label: "Tablet", icon: <QuestionIcon /> },
                ]}
              />
              <RadioList
                ariaLabel="Track"
                value={radio}
                onChange={setRadio}
                options={[
                  { value: "internal", title: "Internal testing", meta: "Up to 100 testers" },
                  { value: "production", title: "Production", meta: "Everyone", trailing: <Badge tone="amber">staged</Badge> },
                  { value: "beta", title: "Open testing", disabled: true, disabledReason: "Not set up" },
                ]}
              />
            </div>
          </Section>

          <Section title="Frames" collapsible>
            <div className="gallery-stack">
              <Toolbar>
                <Button size="sm" variant="secondary">
                  Compact
                </Button>
                <IconButton label="Help">
                  <QuestionIcon />
                </IconButton>
              </Toolbar>
              <FloatingToolbar tone="dark">
                <IconButton label="Copy" variant="dark">
                  <CopyIcon />
                </IconButton>
                <IconButton label="Done" variant="dark">
                  <CheckIcon />
                </IconButton>
              </FloatingToolbar>
              <SettingsCard>
                <CardHeader title="App Store Connect" actions={<Badge tone="green">connected</Badge>} />
                <SettingsRow label="Credentials" hint={`Keys saved on ${systemWords.thisComputer}`}>
                  {credentials.map((c) => c.label).join(", ") || "None"}
                </SettingsRow>
                <SettingsRow label="Build size">{formatBytes(84 * 1_048_576)}</SettingsRow>
              </SettingsCard>
              <Card>A plain card.</Card>
              <EmptyState title="No campaigns yet" description="Create one to reach more people." action={<Button size="sm">Create</Button>} />
            </div>
          </Section>

          <Section title="Panels, media and release">
            <div className="gallery-stack">
              <Panel>
                <PanelHeader title="Inspector" meta="Text layer" />
                <PanelSection title="Position">
                  <PropertyGrid>
                    <ScrubNumberField label="X" value={24} onChange={() => {}} />
                    <ScrubNumberField label="Y" value={48} onChange={() => {}} />
                  </PropertyGrid>
                  <PropertyRow label="Opacity">
                    <TextInput defaultValue="100%" />
                  </PropertyRow>
                </PanelSection>
              </Panel>
              <div className="gallery-row">
                <div style={{ width: 70 }}>
                  <FramedMedia src={screenImage} alt="Screenshot" frame={phoneFrame} priority geometry={{ intrinsicSize: { width: 100, height: 200 }, screen: { x: 0.05, y: 0.025, width: 0.9, height: 0.95, radius: 0.12 } }} />
                </div>
                <SafeImage src={screenImage} alt="Screen" style={{ width: 45, height: 90 }} />
                <MissingImage />
              </div>
              <Notice tone="info">
                App Store: live {release?.live?.versionString ?? "…"}, preparing {release?.current?.versionString ?? "…"}, builds{" "}
                {release?.builds.map((b) => `${b.buildNumber} ${b.processingState}`).join(", ") ?? "…"}
              </Notice>
            </div>
          </Section>
        </div>

        <Section title="Split view and context menu">
          <div className="gallery-split">
            <SplitPane left={<div>Left pane</div>} right={<div>Right pane</div>} defaultRatio={0.4} />
          </div>
          <div className="gallery-menu-host" />
          <ContextMenu
            x={760}
            y={2000}
            onClose={() => {}}
            actions={[
              { label: "Duplicate", run: () => {}, shortcut: "Ctrl+D" },
              { label: "Rename", run: () => {} },
              { label: "Archive", run: () => {}, disabled: true },
              { label: "Delete", run: () => {}, danger: true, separated: true },
            ]}
          />
        </Section>
      </Page>

      <ToastStack>
        <Toast tone="running" title="Uploading build 54" text="Northstar.ipa" progress={0.45} />
        <Toast tone="success" title="Published" text="The listing is live." onDismiss={() => {}} />
        <Toast tone="error" title="Upload failed" text="App Store Connect 500: try again later" onDismiss={() => {}} />
      </ToastStack>

      {dialogOpen && (
        <Dialog title="Submit for review" icon={<QuestionIcon />} onClose={() => setDialogOpen(false)} footer={<Button onClick={() => setDialogOpen(false)}>Submit</Button>}>
          <p>Version 1.4.0 with build 52 goes to App Review.</p>
          <Field label="Notes for the reviewer">
            <TextArea />
          </Field>
        </Dialog>
      )}
      {guideOpen && (
        <SetupGuideDialog
          onClose={() => setGuideOpen(false)}
          onOpenLink={() => {}}
          guide={{
            title: "Connect App Store Connect",
            intro: "Create an API key for your team.",
            steps: [{ text: "Open Users and Access.", link: { label: "Open App Store Connect", url: "https://appstoreconnect.apple.com" } }, { text: "Create a key with the App Manager role." }],
            note: "The key can be downloaded only once.",
          }}
        />
      )}
    </SidebarLayout>
  );
}
