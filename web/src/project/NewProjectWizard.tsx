import { Fragment, useEffect, useRef, useState } from "react";
import { useAction, useBackend } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import { DEFAULT_TARGET_ID } from "../creative/targets";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button, CopyButton } from "../kit/Button";
import { OptionCards, Switch } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Badge } from "../kit/status";
import { Select } from "../kit/Select";
import { hasNativeBridge } from "../native/bridge";
import { commands } from "../native/commands";
import type { AscAppSummary, AscVersionSummary, CredentialSummary } from "../native/types";
import { StoreKeyDialog } from "../settings/storeKeyForms";
import { uiStore } from "../store/uiStore";
import { uploadToStorage } from "../uploads/r2Uploads";
import { ASC_LOCALES } from "./ascLocales";
import { analyzeBrief, type ProjectBrief } from "./brief";
import { DeviceChooser } from "./DeviceChooser";
import { useStorageFunctions } from "./projectHooks";
import { WORKSPACE_LOADING, createProject } from "./wizardCreate";
import {
  COPY_PROMPT,
  STEP_TITLES,
  ascComplete,
  collectImports,
  hasAppleDevice,
  hasPlayDevice,
  importCounts,
  latestVersion,
  nextVersion,
  playComplete,
  storesReady,
  versionWarning,
  wizardSteps,
  type AscPulledShot,
  type ImportSet,
  type PlayPulledImage,
  type StoreLinks,
} from "./wizardModel";
import { SwitchRow } from "./SwitchRow";
import "./project.css";

interface Candidate {
  path: string;
  displayPath?: string;
  size?: number;
  selected?: boolean;
  category?: string;
}

type ImportState = { state: "idle" } | { state: "loading" } | { state: "ready"; sets: Record<string, ImportSet> } | { state: "error"; error: unknown };

function Choice({ label, value, onChange, options, placeholder }: { label: string; value: string; onChange: (v: string) => void; options: { value: string; label: string }[]; placeholder?: string }) {
  return (
    <Select aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
      {placeholder !== undefined && <option value="">{placeholder}</option>}
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </Select>
  );
}

/** The dialog in which the user creates a project. */
export function NewProjectWizard({ onClose }: { onClose: () => void }) {
  const native = hasNativeBridge();
  const backend = useBackend();
  const storage = useStorageFunctions();
  const analyze = useAction("ai/brief:analyzeProjectFiles");
  const compose = useAction("ai/brief:composeProjectBrief");
  // The workspace is needed only by the analysis and the creation; a failed read is their error to show.
  const workspaceRead = useQueryState<{ _id: string }>("users:myWorkspace", native ? {} : "skip");
  const workspace = workspaceRead.data;
  const workspaceMissing = () => {
    if (workspaceRead.error === undefined) return new Error(WORKSPACE_LOADING);
    workspaceRead.retry();
    return workspaceRead.error;
  };
  const body = useRef<HTMLDivElement>(null);

  const [step, setStep] = useState(0);
  const [name, setName] = useState("");
  const [summary, setSummary] = useState("");
  const [locale, setLocale] = useState("en-US");
  const [folder, setFolder] = useState<{ name: string; path: string; candidates: Candidate[] } | null>(null);
  const [brief, setBrief] = useState<ProjectBrief | null>(null);
  const [targets, setTargets] = useState<string[]>([DEFAULT_TARGET_ID]);
  const [asc, setAsc] = useState<StoreLinks["asc"]>({ on: false, createVersion: false, newVersion: "", copyright: "" });
  const [play, setPlay] = useState<StoreLinks["play"]>({ on: false, packageName: "" });
  const [credentials, setCredentials] = useState<CredentialSummary[]>([]);
  const [apps, setApps] = useState<AscAppSummary[]>([]);
  const [versions, setVersions] = useState<AscVersionSummary[]>([]);
  const [importChoice, setImportChoice] = useState<"import" | "fresh">("fresh");
  const [imported, setImported] = useState<ImportState>({ state: "idle" });
  const [framesOn, setFramesOn] = useState(false);
  const [busy, setBusy] = useState<"analyze" | "create" | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [keyDialog, setKeyDialog] = useState<"asc" | "google_play" | null>(null);

  const links: StoreLinks = { targets, asc, play };
  const latest = latestVersion(versions)?.versionString;
  const steps = wizardSteps(links, latest);
  const current = steps[Math.min(step, steps.length - 1)]!;
  const last = step >= steps.length - 1;
  const ascKeys = credentials.filter((c) => c.kind === "app_store_connect" && c.configured);
  const playKeys = credentials.filter((c) => c.kind === "google_play" && c.configured);
  const app = apps.find((a) => a.id === asc.appId);
  const sourceVersion = asc.createVersion ? latestVersion(versions) : versions.find((v) => v.id === asc.versionId);

  useEffect(() => {
    body.current?.closest(".tv-dialog-body")?.scrollTo?.({ top: 0 });
  }, [step]);
  useEffect(() => {
    if (step > steps.length - 1) setStep(steps.length - 1);
  }, [step, steps.length]);

  // A store's switch turns off when no device of that store is chosen.
  useEffect(() => {
    if (asc.on && !hasAppleDevice(targets)) setAsc((a) => ({ ...a, on: false }));
    if (play.on && !hasPlayDevice(targets)) setPlay((p) => ({ ...p, on: false }));
  }, [targets, asc.on, play.on]);

  useEffect(() => {
    if (!asc.on && !play.on) return;
    let live = true;
    commands()
      .listCredentials()
      .then((list) => {
        if (!live) return;
        setCredentials(list);
        const lastOf = (kind: string) => list.filter((c) => c.kind === kind && c.configured).at(-1)?.id;
        if (asc.on) setAsc((a) => (a.credentialId ? a : { ...a, credentialId: lastOf("app_store_connect") }));
        if (play.on) setPlay((p) => (p.credentialId ? p : { ...p, credentialId: lastOf("google_play") }));
      }, (e: unknown) => live && setError(e));
    return () => {
      live = false;
    };
  }, [asc.on, play.on]);

  useEffect(() => {
    if (!asc.on || !asc.credentialId) {
      setApps([]);
      return;
    }
    let live = true;
    commands()
      .listAscApps(asc.credentialId)
      .then((list) => {
        if (!live) return;
        setApps(list);
        setAsc((a) => ({ ...a, appId: list.some((x) => x.id === a.appId) ? a.appId : list[0]?.id }));
      }, (e: unknown) => live && setError(e));
    return () => {
      live = false;
    };
  }, [asc.on, asc.credentialId]);

  useEffect(() => {
    if (!asc.on || !asc.credentialId || !asc.appId) {
      setVersions([]);
      return;
    }
    let live = true;
    commands()
      .listAscVersions({ credentialId: asc.credentialId, appId: asc.appId })
      .then((list) => {
        if (!live) return;
        setVersions(list);
        const editable = list.filter((v) => v.editable);
        setAsc((a) => ({ ...a, versionId: editable.some((v) => v.id === a.versionId) ? a.versionId : editable[0]?.id }));
      }, (e: unknown) => live && setError(e));
    return () => {
      live = false;
    };
  }, [asc.on, asc.credentialId, asc.appId]);

  useEffect(() => {
    if (asc.createVersion && asc.newVersion === "" && latest) setAsc((a) => ({ ...a, newVersion: nextVersion(latest) }));
  }, [asc.createVersion, asc.newVersion, latest]);

  const possible = steps.includes("screenshots");
  useEffect(() => {
    if (!possible) setImportChoice("fresh");
  }, [possible]);

  const readKey = `${importChoice}|${targets.join(",")}|${ascComplete(links, latest) ? `${asc.credentialId}:${asc.appId}:${sourceVersion?.id}` : ""}|${playComplete(links) ? `${play.credentialId}:${play.packageName}` : ""}|${locale}`;
  useEffect(() => {
    if (importChoice !== "import" || !possible) {
      setImported({ state: "idle" });
      return;
    }
    let live = true;
    setImported({ state: "loading" });
    const useAsc = ascComplete(links, latest) && hasAppleDevice(targets) && sourceVersion;
    const usePlay = playComplete(links) && hasPlayDevice(targets);
    Promise.all([
      useAsc ? commands().pullAscProject({ credentialId: asc.credentialId!, appId: asc.appId!, versionId: sourceVersion!.id }) : null,
      usePlay ? commands().pullPlayProject({ credentialId: play.credentialId!, packageName: play.packageName.trim() }) : null,
    ]).then(
      ([a, p]) => live && setImported({ state: "ready", sets: collectImports(targets, locale, (a?.screenshots ?? []) as AscPulledShot[], (p?.images ?? []) as PlayPulledImage[]) }),
      (e: unknown) => live && setImported({ state: "error", error: e }),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for every input of the read
  }, [readKey]);

  const counts = imported.state === "ready" ? importCounts(targets, imported.sets) : [];
  const total = counts.reduce((n, c) => n + c.count, 0);
  const onlyApple = counts.every((c) => c.target.store === "apple");
  const source = onlyApple && sourceVersion ? `version ${sourceVersion.versionString}` : "the store";

  const selectedPaths = (folder?.candidates ?? []).filter((c) => c.selected !== false).map((c) => c.path);
  const runAnalysis = async () => {
    if (!workspace && native) return setError(workspaceMissing());
    setBusy("analyze");
    setError(null);
    try {
      const result = await analyzeBrief(
        { workspaceId: workspace?._id ?? "", projectName: name.trim(), ...(summary.trim() ? { manualContext: summary.trim() } : {}), paths: selectedPaths },
        { readFiles: (paths) => commands().readApprovedFiles(paths), analyze, compose },
      );
      setBrief(result);
      setSummary(result.summary);
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };

  const chooseFolder = async () => {
    setError(null);
    try {
      const found = await commands().chooseProjectFolder();
      if (found) setFolder({ name: found.rootName, path: found.rootPath, candidates: found.candidates as Candidate[] });
    } catch (e) {
      setError(e);
    }
  };

  const create = async () => {
    setBusy("create");
    setError(null);
    try {
      const project = await createProject(
        {
          native,
          workspaceId: native ? (workspace?._id ?? null) : null,
          name,
          summary,
          primaryLocale: locale,
          targets,
          aiBrief: brief,
          folder: folder ? { name: folder.name, path: folder.path } : null,
          asc:
            asc.on && asc.credentialId && asc.appId
              ? {
                  credentialId: asc.credentialId,
                  appId: asc.appId,
                  appName: app?.name ?? "",
                  bundleId: app?.bundleId ?? "",
                  versionId: asc.versionId,
                  versionString: versions.find((v) => v.id === asc.versionId)?.versionString,
                  createVersion: asc.createVersion,
                  newVersion: asc.newVersion,
                  copyright: asc.copyright,
                }
              : null,
          play: play.on && play.credentialId ? { credentialId: play.credentialId, packageName: play.packageName } : null,
          imports: importChoice === "import" && imported.state === "ready" ? imported.sets : null,
          framesOn,
        },
        {
          mutation: (fn, args) => backend.mutation(fn, args),
          commands: commands(),
          upload: (projectId, fileName, png) => uploadToStorage(storage, { projectId, fileName, mimeType: "image/png", body: png, thumbnail: true }),
          now: Date.now,
          randomId: () => crypto.randomUUID(),
        },
      );
      uiStore.getState().addProject(project);
      onClose();
    } catch (e) {
      setError(e);
      setBusy(null);
    }
  };

  const canContinue =
    current === "app" ? name.trim().length >= 2 : current === "stores" ? storesReady(links) : true;
  const createDisabled = busy !== null || !canContinue || (importChoice === "import" && total === 0);

  const header = (
    <div className="pj-wizard-steps" aria-label="Steps">
      {steps.map((s, i) => (
        <Fragment key={s}>
          {i > 0 && <span className="pj-wizard-line" />}
          <span className="pj-wizard-step" aria-current={i === step ? "step" : undefined} title={STEP_TITLES[s]}>
            {i < step ? "✓" : i + 1}
          </span>
        </Fragment>
      ))}
    </div>
  );
  const footer = (
    <>
      {step === 0 ? (
        <Button variant="secondary" disabled={busy !== null} onClick={onClose}>
          Cancel
        </Button>
      ) : (
        <Button variant="secondary" disabled={busy !== null} onClick={() => setStep(step - 1)}>
          Back
        </Button>
      )}
      {error != null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      {last ? (
        <Button loading={busy === "create"} disabled={createDisabled} onClick={() => void create()}>
          Create project
        </Button>
      ) : (
        <Button disabled={!canContinue || busy !== null} onClick={() => setStep(step + 1)}>
          {current === "brief" && summary.trim() === "" && !brief ? "Skip" : "Continue"}
        </Button>
      )}
    </>
  );

  const keyPanel = (store: "asc" | "google_play") => (
    <p>
      {store === "asc" ? "No App Store Connect key yet." : "No Google Play key yet."}{" "}
      <Button variant="secondary" size="sm" onClick={() => setKeyDialog(store)}>
        Add key
      </Button>
    </p>
  );

  return (
    <Dialog title="New project" headerActions={header} footer={footer} onClose={onClose} closeOnBackdrop={false} dismissable={busy === null} size="lg" bodyClassName="pj-wizard-body">
      <div ref={body}>
        <h3 className="pj-step-title">{STEP_TITLES[current]}</h3>
        {current === "app" && (
          <>
            <Field label="Name">
              <TextInput autoFocus placeholder="App name" value={name} onChange={(e) => setName(e.target.value)} />
            </Field>
            <Field label="Language" hint="The main language of your store listing.">
              <Choice label="Language" value={locale} onChange={setLocale} options={ASC_LOCALES.map((l) => ({ value: l.code, label: l.name }))} />
            </Field>
          </>
        )}
        {current === "brief" && (
          <>
            <Field
              label={<>Folder {!folder && <Badge tone="blue">Recommended</Badge>}</>}
              hint="AI reads your code to understand the app, for a better brief and legal pages that match what it does. Talvoy also finds your app icon and builds here, installs the splash screen and the Mac installer, and keeps Pages files in sync."
            >
              {folder ? (
                <div className="pj-row">
                  <code className="pj-path">{folder.name}</code>
                  <Button variant="ghost" size="sm" onClick={() => setFolder(null)}>
                    Remove folder
                  </Button>
                </div>
              ) : (
                <Button variant="secondary" size="sm" onClick={() => void chooseFolder()}>
                  Choose folder
                </Button>
              )}
            </Field>
            <Field label={<>Summary {brief && <Badge tone="blue">AI</Badge>}</>} hint="Optional. Paste a summary from your coding agent, or add notes." action={<CopyButton text={COPY_PROMPT(name.trim())} label="Copy prompt for coding agent" />}>
              <TextArea aria-label="Summary" rows={6} placeholder="What does the app do, and who is it for?" value={summary} onChange={(e) => setSummary(e.target.value)} />
            </Field>
            <Button variant="ai" size="sm" loading={busy === "analyze"} disabled={(selectedPaths.length === 0 && summary.trim() === "") || busy !== null} onClick={() => void runAnalysis()}>
              {selectedPaths.length > 0 ? `Analyze ${selectedPaths.length} ${selectedPaths.length === 1 ? "file" : "files"}` : "Generate brief"}
            </Button>
          </>
        )}
        {current === "stores" && (
          <>
            <Field label="Devices" hint="Each device gets its own screenshots. You can change this later.">
              <DeviceChooser value={targets} onChange={setTargets} />
            </Field>
            {targets.length === 0 && <p className="pj-warning">Choose at least one device.</p>}
            {(hasAppleDevice(targets) || hasPlayDevice(targets)) && (
              <>
                <h3>
                  Link existing apps <span className="pj-note">(optional)</span>
                </h3>
                {hasAppleDevice(targets) && (
                  <Field label="App Store Connect" hint="Pulls texts and screenshots from your app. You can link it later.">
                    <Switch label="App Store Connect" checked={asc.on} onChange={(on) => setAsc((a) => ({ ...a, on }))} />
                    {asc.on &&
                      (ascKeys.length === 0 ? (
                        keyPanel("asc")
                      ) : (
                        <>
                          <Choice label="Key" value={asc.credentialId ?? ""} onChange={(v) => setAsc((a) => ({ ...a, credentialId: v, appId: undefined }))} options={ascKeys.map((c) => ({ value: c.id, label: c.label }))} />
                          <Choice label="App" value={asc.appId ?? ""} onChange={(v) => setAsc((a) => ({ ...a, appId: v }))} options={apps.map((x) => ({ value: x.id, label: x.name }))} placeholder="Select" />
                          <Choice
                            label="Version"
                            value={asc.versionId ?? ""}
                            onChange={(v) => setAsc((a) => ({ ...a, versionId: v || undefined }))}
                            options={versions.filter((v) => v.editable).map((v) => ({ value: v.id, label: v.versionString }))}
                            placeholder={versions.some((v) => v.editable) ? "Select" : "None, create one below"}
                          />
                          <SwitchRow label="Create new version" checked={asc.createVersion} onChange={(createVersion) => setAsc((a) => ({ ...a, createVersion }))} />
                          <p className="pj-note">Apple only lets you edit versions that are not published yet.</p>
                          {asc.createVersion && (
                            <>
                              <Field label="New version" hint={latest ? `Latest on the App Store: ${latest}` : undefined}>
                                <TextInput placeholder="1.2" value={asc.newVersion} onChange={(e) => setAsc((a) => ({ ...a, newVersion: e.target.value }))} />
                              </Field>
                              {versionWarning(asc.newVersion, latest) && <p className="pj-warning">{versionWarning(asc.newVersion, latest)}</p>}
                              <Field label="Copyright">
                                <TextInput placeholder={`© ${new Date().getFullYear()} Company`} value={asc.copyright} onChange={(e) => setAsc((a) => ({ ...a, copyright: e.target.value }))} />
                              </Field>
                            </>
                          )}
                        </>
                      ))}
                  </Field>
                )}
                {hasPlayDevice(targets) && (
                  <Field label="Google Play Console" hint="Pulls texts, screenshots and the feature graphic. You can link it later.">
                    <Switch label="Google Play Console" checked={play.on} onChange={(on) => setPlay((p) => ({ ...p, on }))} />
                    {play.on &&
                      (playKeys.length === 0 ? (
                        keyPanel("google_play")
                      ) : (
                        <>
                          <Choice label="Key" value={play.credentialId ?? ""} onChange={(v) => setPlay((p) => ({ ...p, credentialId: v }))} options={playKeys.map((c) => ({ value: c.id, label: c.label }))} />
                          <Field label="Package">
                            <TextInput placeholder="com.example.app" value={play.packageName} onChange={(e) => setPlay((p) => ({ ...p, packageName: e.target.value }))} />
                          </Field>
                        </>
                      ))}
                  </Field>
                )}
              </>
            )}
          </>
        )}
        {current === "screenshots" && (
          <>
            <OptionCards
              ariaLabel="Screenshots"
              value={importChoice}
              onChange={setImportChoice}
              options={[
                { value: "import", label: "Use current store screenshots" },
                { value: "fresh", label: "Start fresh" },
              ]}
            />
            {importChoice === "import" && (
              <>
                <p aria-live="polite">
                  {imported.state === "loading"
                    ? "Reading…"
                    : imported.state === "error"
                      ? "Could not read the store screenshots"
                      : imported.state === "ready"
                        ? total === 0
                          ? `None found on ${source}`
                          : `${total} from ${source}`
                        : null}
                </p>
                {imported.state === "error" && <ErrorNotice error={imported.error} />}
                <div className="pj-row">
                  {counts.map((c) => (
                    <Badge key={c.target.id}>
                      {c.count > 0 ? `${c.target.label}: ${c.count}` : `${c.target.label}: none`}
                      {c.locale && c.locale !== locale ? ` (${c.locale})` : ""}
                    </Badge>
                  ))}
                </div>
                {total > 0 && <SwitchRow label="Place in device frames" checked={framesOn} onChange={setFramesOn} />}
                {total > 0 && <p className="pj-note">For plain app screens. Off keeps each screenshot as the whole artboard.</p>}
              </>
            )}
          </>
        )}
      </div>
      {keyDialog && (
        <StoreKeyDialog
          store={keyDialog}
          onClose={() => setKeyDialog(null)}
          onSaved={(summary) => {
            setCredentials((list) => [...list.filter((c) => c.id !== summary.id), summary]);
            if (keyDialog === "asc") setAsc((a) => ({ ...a, credentialId: summary.id }));
            else setPlay((p) => ({ ...p, credentialId: summary.id }));
            setKeyDialog(null);
          }}
        />
      )}
    </Dialog>
  );
}

export default NewProjectWizard;
