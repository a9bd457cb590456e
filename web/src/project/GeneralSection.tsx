import { useEffect, useRef, useState } from "react";
import { useAction, useMutation } from "../backend/hooks";
import { firstFailure, useQueryState } from "../backend/queryState";
import { isDesktopOnly, offeredDevices, type DesignTarget } from "../creative/targets";
import { ErrorNotice } from "../errors/ErrorNotice";
import { useUnsavedWork } from "../frame/unsavedWork";
import { IconImage, useFolderIcon } from "../frame/ProjectIcon";
import { Button } from "../kit/Button";
import { FileButton } from "../kit/controls";
import { confirmDialog } from "../kit/imperative";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Page, PageHeader, Section } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { Badge } from "../kit/status";
import { Tooltip } from "../kit/Tooltip";
import { hasNativeBridge } from "../native/bridge";
import { commands } from "../native/commands";
import { appKey } from "../store/identity";
import { uiStore, type UiProject } from "../store/uiStore";
import { uploadToStorage } from "../uploads/r2Uploads";
import { analyzeBrief, plainBrief, storedBrief, type ProjectBrief } from "./brief";
import { DeviceChooser } from "./DeviceChooser";
import { projectIconPng } from "./iconCanvas";
import { useActiveProject, useStorageFunctions } from "./projectHooks";
import { SaveStatusIndicator, SaveStatusProvider, useSaveStatus } from "./saveStatus";
import { folderName } from "./useLinkFolder";
import "./project.css";

export const NAME_SAVE_DELAY_MS = 800;
export const BRIEF_SAVE_DELAY_MS = 1000;
export const FOLDER_HINT =
  "AI reads your code to understand the app, for a better brief and legal pages that match what it does. Talvoy also finds your app icon and builds here, installs the splash screen and the Mac installer, and keeps Pages files in sync.";
const DESKTOP_FOLDER_HINT =
  "AI reads your code to understand the app, for a better brief and legal pages that match what it does. Talvoy also finds your app icon here, installs the Mac installer and keeps Pages files in sync.";

/** A timer that runs the latest action once, after the delay since the last `schedule`. */
function useDebounced(delay: number) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancel = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => cancel, []);
  return {
    schedule: (run: () => void) => {
      cancel();
      timer.current = setTimeout(() => {
        timer.current = null;
        run();
      }, delay);
    },
    cancel,
  };
}

/** Icon addresses this view made, per project, revoked when replaced. */
const localIconUrls = new Map<string, string>();

function ProjectBlock({ project }: { project: UiProject }) {
  const { track } = useSaveStatus();
  const update = useMutation("projects:update");
  const setIcon = useMutation("projects:setIcon");
  const register = useMutation("assets:register");
  const storage = useStorageFunctions();
  const [name, setName] = useState(project.name);
  const [error, setError] = useState<unknown>(null);
  const nameRef = useRef(name);
  nameRef.current = name;
  const timer = useDebounced(NAME_SAVE_DELAY_MS);
  const folderIcon = useFolderIcon(project.folderPath);

  useEffect(() => setName(project.name), [project.name]);
  useEffect(() => {
    const mine = localIconUrls.get(project.id);
    if (mine && project.iconUrl !== mine) {
      URL.revokeObjectURL(mine);
      localIconUrls.delete(project.id);
    }
  }, [project.id, project.iconUrl]);

  const pending = () => {
    const t = nameRef.current.trim();
    return t.length >= 2 && t !== project.name;
  };
  const save = async (leaving: boolean) => {
    timer.cancel();
    const text = nameRef.current.trim();
    if (text.length < 2 || text === project.name) {
      if (leaving) setName(project.name);
      return;
    }
    setError(null);
    try {
      if (hasNativeBridge()) await track(() => update({ projectId: project.id, name: text }));
      uiStore.getState().updateProject(project.id, { name: text, updatedAt: Date.now() });
    } catch (e) {
      setError(e);
    }
  };
  useUnsavedWork(pending, () => save(false));

  const uploadIcon = async (file: File) => {
    setError(null);
    try {
      const png = await projectIconPng(file);
      await track(async () => {
        const stored = await uploadToStorage(storage, { projectId: project.id, fileName: "project-icon.png", mimeType: "image/png", body: png });
        const assetId = await register({
          projectId: project.id,
          objectKey: stored.objectKey,
          kind: "project-icon",
          mimeType: stored.mimeType,
          size: stored.size,
          fileName: stored.fileName,
          checksum: stored.checksum,
        });
        await setIcon({ projectId: project.id, assetId });
      });
      const url = URL.createObjectURL(png);
      const previous = localIconUrls.get(project.id);
      if (previous) URL.revokeObjectURL(previous);
      localIconUrls.set(project.id, url);
      uiStore.getState().updateProject(project.id, { iconUrl: url });
    } catch (e) {
      setError(e);
    }
  };
  const removeIcon = async () => {
    setError(null);
    try {
      await track(() => setIcon({ projectId: project.id, assetId: null }));
      uiStore.getState().updateProject(project.id, { iconUrl: undefined });
    } catch (e) {
      setError(e);
    }
  };

  const iconUrl = project.iconUrl ?? folderIcon;
  return (
    <Section title="Project">
      {error != null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
      <Field label="Name">
        <TextInput
          value={name}
          maxLength={120}
          onChange={(e) => {
            setName(e.target.value);
            timer.schedule(() => void save(false));
          }}
          onBlur={() => void save(true)}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
            if (e.key === "Escape") {
              timer.cancel();
              setName(project.name);
            }
          }}
        />
      </Field>
      <Field label="App icon">
        <div className="pj-row">
          {project.logoUrl && <IconImage url={project.logoUrl} name={project.name} size={40} />}
          <Button variant="secondary" size="sm" onClick={() => uiStore.getState().setProjectTab(project.id, "app-icon")}>
            {project.logoUrl ? "Change" : "Add app icon"}
          </Button>
        </div>
      </Field>
      <Field label="Icon" hint="Shown in the sidebar. The logo is used first, then this icon, then the app icon from the project folder.">
        <div className="pj-row">
          <IconImage url={iconUrl} name={project.name} size={40} />
          <FileButton
            className="tv-btn tv-btn-secondary tv-btn-sm"
            inputTestId="project-icon-file"
            accept="image/png,image/jpeg,image/webp,image/svg+xml"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file) void uploadIcon(file);
            }}
          >
            {project.iconUrl ? "Replace" : "Upload"}
          </FileButton>
          {project.iconUrl && (
            <Button variant="ghost" size="sm" onClick={() => void removeIcon()}>
              Remove
            </Button>
          )}
          {project.logoUrl && <span className="pj-note">Logo is used</span>}
        </div>
      </Field>
    </Section>
  );
}

function FolderBlock({ project }: { project: UiProject }) {
  const { track } = useSaveStatus();
  const setLocalFolder = useMutation("projects:setLocalFolder");
  const [error, setError] = useState<unknown>(null);
  const native = hasNativeBridge();

  const choose = async () => {
    setError(null);
    try {
      const path = await commands().pickProjectFolder();
      if (!path) return;
      await track(() => setLocalFolder({ projectId: project.id, folderPath: path }));
      uiStore.getState().updateProject(project.id, { folderPath: path, folderName: folderName(path) });
    } catch (e) {
      setError(e);
    }
  };
  const unlink = async () => {
    setError(null);
    try {
      await track(() => setLocalFolder({ projectId: project.id, folderPath: "" }));
      try {
        localStorage.removeItem(appKey(`folder:${project.id}`));
      } catch {
        // Storage refused: nothing to remove.
      }
      uiStore.getState().updateProject(project.id, { folderPath: undefined, folderName: undefined });
    } catch (e) {
      setError(e);
    }
  };

  const button = (
    <Button variant="secondary" size="sm" disabled={!native} onClick={() => void choose()}>
      {project.folderPath ? "Change" : "Choose"}
    </Button>
  );
  return (
    <Section
      title={
        <>
          Folder {!project.folderPath && <Badge tone="blue">Recommended</Badge>}
        </>
      }
      hint={isDesktopOnly(project.targets) ? DESKTOP_FOLDER_HINT : FOLDER_HINT}
      actions={native ? button : <Tooltip label="Desktop app only">{button}</Tooltip>}
    >
      {project.folderPath ? (
        <div className="pj-row">
          <code className="pj-path">{project.folderPath}</code>
          <Button variant="ghost" size="sm" onClick={() => void unlink()}>
            Unlink folder
          </Button>
        </div>
      ) : (
        <p className="pj-note">Link your app's code. AI gets to know your app, and Talvoy can do much more for you.</p>
      )}
      {error != null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
    </Section>
  );
}

function DevicesBlock({ project }: { project: UiProject }) {
  const { track } = useSaveStatus();
  const update = useMutation("projects:update");
  const removeTarget = useMutation("designs:removeTarget");
  // Which devices have designs only marks the chooser: a failed read is said in this block.
  const rowsRead = useQueryState<{ target: string }[]>("designs:listTargets", hasNativeBridge() ? { projectId: project.id } : "skip");
  const rows = rowsRead.data;
  const rowsFailure = firstFailure([rowsRead]);
  const stored = project.targets && project.targets.length > 0 ? project.targets : offeredDevices(undefined);
  const [value, setValue] = useState<string[]>(stored);
  const [error, setError] = useState<unknown>(null);
  const [deleting, setDeleting] = useState(false);
  const sequence = useRef(0);
  const storedKey = stored.join(",");

  // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the stored list
  useEffect(() => setValue(stored), [storedKey]);

  const change = async (ids: string[]) => {
    setValue(ids);
    if (ids.length === 0) {
      setError(new Error("Choose at least one device."));
      return;
    }
    setError(null);
    const mine = ++sequence.current;
    try {
      await track(() => update({ projectId: project.id, targets: ids }));
      if (mine === sequence.current) uiStore.getState().updateProject(project.id, { targets: ids, updatedAt: Date.now() });
    } catch (e) {
      if (mine === sequence.current) setError(e);
    }
  };
  const deleteDesign = async (target: DesignTarget) => {
    const ok = await confirmDialog({
      title: `Delete the ${target.label} design?`,
      message: "Its screenshots and their artwork are removed for good.",
      confirmLabel: "Delete",
      destructive: true,
    });
    if (!ok) return;
    setDeleting(true);
    setError(null);
    try {
      await track(() => removeTarget({ projectId: project.id, target: target.id }));
      const current = uiStore.getState().projects.find((p) => p.id === project.id);
      const doc = current?.document as { target?: string } | null | undefined;
      if (doc?.target === target.id) {
        uiStore.getState().updateProject(project.id, { document: null, documentHydrated: false, cloudDesignId: undefined, cloudArtboards: undefined });
      }
    } catch (e) {
      setError(e);
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Section title="Devices" hint="Only these are offered in the editor and published.">
      <DeviceChooser
        value={value}
        onChange={(ids) => void change(ids)}
        designed={(rows ?? []).map((r) => r.target)}
        onDeleteDesign={(t) => void deleteDesign(t)}
        disabled={deleting}
      />
      {rowsFailure && <FailedPanel title="The devices' designs could not load" message={rowsFailure.message} onRetry={rowsFailure.retry} />}
      {error != null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
    </Section>
  );
}

function BriefBlock({ project }: { project: UiProject }) {
  const { track } = useSaveStatus();
  const updateBrief = useMutation("projects:updateBrief");
  const analyze = useAction("ai/brief:analyzeProjectFiles");
  const compose = useAction("ai/brief:composeProjectBrief");
  // Only the rewrite needs the workspace; its failure is the rewrite's to report.
  const workspaceRead = useQueryState<{ _id: string }>("users:myWorkspace", hasNativeBridge() ? {} : "skip");
  const workspace = workspaceRead.data;
  const brief = storedBrief(project.brief);
  const storedSummary = brief?.summary ?? "";
  const [text, setText] = useState(storedSummary);
  const [editing, setEditing] = useState(false);
  const [rewriting, setRewriting] = useState(false);
  const [previous, setPrevious] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  const textRef = useRef(text);
  textRef.current = text;
  const timer = useDebounced(BRIEF_SAVE_DELAY_MS);

  useEffect(() => {
    if (!editing && !rewriting) setText(storedSummary);
  }, [storedSummary, editing, rewriting]);

  const save = async (summary: string, base: ProjectBrief | null = brief) => {
    timer.cancel();
    const trimmed = summary.trim();
    if (trimmed === storedSummary || trimmed.length < 20) return;
    const next: ProjectBrief = { ...(base ?? plainBrief(trimmed)), summary: trimmed };
    setError(null);
    try {
      await track(() => updateBrief({ projectId: project.id, brief: next }));
      uiStore.getState().updateProject(project.id, { brief: next, description: trimmed });
    } catch (e) {
      setError(e);
    } finally {
      setEditing(false);
    }
  };
  useUnsavedWork(
    () => editing && textRef.current.trim().length >= 20 && textRef.current.trim() !== storedSummary,
    () => save(textRef.current),
  );

  const rewrite = async () => {
    if (!workspace) {
      if (workspaceRead.error !== undefined) workspaceRead.retry();
      setError(workspaceRead.error ?? new Error("Still loading. Try again in a moment."));
      return;
    }
    setError(null);
    setRewriting(true);
    const before = text;
    try {
      const result = await analyzeBrief(
        { workspaceId: workspace._id, projectName: project.name, manualContext: text.trim(), paths: [] },
        { readFiles: (paths) => commands().readApprovedFiles(paths), analyze, compose },
      );
      setPrevious(before);
      setText(result.summary);
      await save(result.summary);
    } catch (e) {
      setError(e);
    } finally {
      setRewriting(false);
    }
  };
  const undo = async () => {
    if (previous === null) return;
    setText(previous);
    setPrevious(null);
    await save(previous);
  };

  const count = text.trim().length;
  return (
    <Section title="Brief" hint="What the AI knows about your app when it writes store text. Never published.">
      <TextArea
        aria-label="Brief"
        rows={6}
        value={text}
        placeholder={`What does ${project.name} do, and who is it for?`}
        onChange={(e) => {
          setEditing(true);
          setText(e.target.value);
          timer.schedule(() => void save(textRef.current));
        }}
        onBlur={() => void save(textRef.current)}
      />
      <div className="pj-row">
        {count >= 1 && count <= 19 && <span className="pj-note">{count}/20</span>}
        <Button variant="ai" size="sm" disabled={count === 0 || rewriting} loading={rewriting} onClick={() => void rewrite()}>
          Rewrite with AI
        </Button>
        {previous !== null && (
          <Button variant="ghost" size="sm" onClick={() => void undo()}>
            Undo
          </Button>
        )}
      </div>
      {error != null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
    </Section>
  );
}

/** The project's General section: name, icons, folder, devices and brief. */
export function GeneralSection() {
  const project = useActiveProject();
  if (!project) return null;
  return (
    <SaveStatusProvider>
      <Page width="form">
        <PageHeader title="General" actions={<SaveStatusIndicator />} />
        <ProjectBlock key={`p-${project.id}`} project={project} />
        <FolderBlock project={project} />
        <DevicesBlock key={`d-${project.id}`} project={project} />
        <BriefBlock key={`b-${project.id}`} project={project} />
      </Page>
    </SaveStatusProvider>
  );
}

export default GeneralSection;
