import { useEffect, useMemo, useRef, useState } from "react";
import { useAction, useMutation } from "../backend/hooks";
import { firstFailure, useQueryState } from "../backend/queryState";
import { platformMix } from "../shared/design/targets";
import { ErrorNotice } from "../errors/ErrorNotice";
import { useFolderIcon } from "../shared/ui/ProjectIcon";
import { Button, useFlash } from "../kit/Button";
import { ContextMenu, type MenuAction } from "../kit/ContextMenu";
import { SegmentedControl } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea } from "../kit/inputs";
import { EmptyState } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { Select } from "../kit/Select";
import { SetupGuideButton, SetupGuideDialog, type SetupGuide } from "../kit/SetupGuide";
import { Tooltip } from "../kit/Tooltip";
import { openExternal } from "../errors/openExternal";
import { hasNativeBridge } from "../native/bridge";
import { saveExportsToFolder } from "../shared/media/exportImages";
import { uiStore, type UiProject } from "../store/uiStore";
import { uploadAiImage } from "../uploads/aiUploads";
import { downscaleImage, renderIcon } from "./iconCanvas";
import { iconExportFiles, offeredFormats, type IconFormat } from "./iconFiles";
import {
  DRAWING_STYLES,
  IDEA_PRESETS,
  addReference,
  canAddReference,
  composeLogoPrompt,
  readLogoChoice,
  readLogoMode,
  refineQuality,
  switchRole,
  writeLogoChoice,
  writeLogoMode,
  type IdeaCount,
  type LogoChoice,
  type LogoMode,
  type LogoQuality,
  type Reference,
} from "./logoModel";
import { createObjectUrls } from "./objectUrls";
import { useActiveProject } from "./projectHooks";
import { downloadImage, useSaveLogo } from "./useSaveLogo";
import { EarlierPictures, PictureFileInput } from "./pictureInputs";
import "./project.css";

export const LOGO_GUIDE: SetupGuide = {
  title: "App icon and logo",
  intro: "The app icon is the full square the stores show. The logo is the mark alone, without a background, for the website and marketing.",
  steps: [
    { text: "Pick App icon or Logo at the top, then an idea and a look, or describe it yourself." },
    { text: "Add images if you like: Improve makes a better version of one, Style copies the colours and look of up to two." },
    { text: "Low quality is cheap for trying ideas. Pick one and Improve it for the finished version." },
    { text: "Use as app icon sets it for the whole project. Export downloads the files." },
    { text: "Add the 1024px file to Xcode's AppIcon asset or the Android launcher icon generator." },
  ],
  note: "The installed app icon is part of the app build, so a store listing publish cannot replace it.",
};

interface ImageJob {
  id: string;
  kind: string;
  status: "running" | "complete" | "failed";
  transparent?: boolean;
  count?: number;
  outputs?: { storageId: string; url: string }[];
}

interface HistoryRound {
  id: string;
  mode: LogoMode;
  kind: "concepts" | "logos";
  images: { storageId: string; url: string }[];
  createdAt: number;
}

interface Shown {
  key: string;
  url: string;
  storageId?: string;
}

type Picked = { url: string } | { file: File };

function OptionSelect({ label, value, onChange, options }: { label: string; value: string; onChange: (v: string) => void; options: readonly { id: string; label: string }[] }) {
  return (
    <Select aria-label={label} value={value} selectSize="sm" onChange={(e) => onChange(e.target.value)}>
      {options.map((o) => (
        <option key={o.id} value={o.id}>
          {o.label}
        </option>
      ))}
    </Select>
  );
}

/** Where a menu opened from `button` goes: under its left edge, also when a key opened it. */
const menuPlace = (button: HTMLElement) => {
  const box = button.getBoundingClientRect();
  return { x: box.left, y: box.bottom + 4 };
};

/** A card's "More": shown only when its menu has something to offer; the menu opens under it. */
function MoreButton({ actions, onOpen }: { actions: MenuAction[]; onOpen: (menu: { x: number; y: number; actions: MenuAction[] }) => void }) {
  if (actions.length === 0) return null;
  return (
    <Button variant="ghost" size="sm" aria-haspopup="menu" onClick={(e) => onOpen({ ...menuPlace(e.currentTarget), actions })}>
      More
    </Button>
  );
}

function PickerDialog({
  title,
  project,
  folderIcon,
  onPick,
  onClose,
}: {
  title: string;
  project: UiProject;
  folderIcon?: string;
  onPick: (picked: Picked) => void;
  onClose: () => void;
}) {
  const iconsRead = useQueryState<{ assetId: string; url?: string; isLogo?: boolean }[]>("assets:listIcons", { projectId: project.id });
  const imagesRead = useQueryState<{ assetId: string; url?: string; fileName?: string; logo?: boolean; missing?: boolean }[]>("assets:listEditorAssets", {
    projectId: project.id,
  });
  const icons = iconsRead.data;
  const images = imagesRead.data;
  const failed = firstFailure([iconsRead, imagesRead]);
  const input = useRef<HTMLInputElement>(null);
  const tiles = [
    ...(folderIcon ? [{ key: "folder", url: folderIcon, label: "App icon from the project folder" }] : []),
    ...(project.iconUrl ? [{ key: "icon", url: project.iconUrl, label: "Project icon" }] : []),
    ...(icons ?? []).filter((i) => i.url).map((i) => ({ key: i.assetId, url: i.url!, label: i.isLogo ? "Current logo" : "Earlier logo" })),
  ];
  const projectImages = (images ?? []).filter((i) => i.url && !i.logo && !i.missing);
  const empty = icons !== undefined && images !== undefined && tiles.length === 0 && projectImages.length === 0;
  return (
    <Dialog
      title={title}
      size="lg"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => input.current?.click()}>Upload new</Button>
          <PictureFileInput ref={input} testId="logo-picker-file" onFile={(file) => onPick({ file })} />
        </>
      }
    >
      {failed && <FailedPanel title="The pictures could not load" message={failed.message} onRetry={failed.retry} />}
      {empty && <p>No images yet. Upload one.</p>}
      {tiles.length > 0 && (
        <Field label="Icons and logos">
          <div className="pj-grid" style={{ ["--pj-columns" as string]: 8 }}>
            {tiles.map((t) => (
              <button key={t.key} type="button" className="pj-tile" title={t.label} onClick={() => onPick({ url: t.url })}>
                <img src={t.url} alt={t.label} />
              </button>
            ))}
          </div>
        </Field>
      )}
      {projectImages.length > 0 && (
        <Field label="Project images">
          <div className="pj-grid" style={{ ["--pj-columns" as string]: 6 }}>
            {projectImages.map((i) => (
              <button key={i.assetId} type="button" className="pj-tile" title={i.fileName || "Image"} onClick={() => onPick({ url: i.url! })}>
                <img src={i.url} alt={i.fileName || "Image"} />
              </button>
            ))}
          </div>
        </Field>
      )}
    </Dialog>
  );
}

function IconGenerator({ project }: { project: UiProject }) {
  const native = hasNativeBridge();
  const saver = useSaveLogo();
  const urls = useMemo(() => createObjectUrls(), []);
  useEffect(() => () => urls.revokeAll(), [urls]);
  const folderIcon = useFolderIcon(project.folderPath);
  const [mode, setModeState] = useState<LogoMode>(() => readLogoMode(project.id));
  const [choice, setChoiceState] = useState<LogoChoice>(() => readLogoChoice(project.id));
  const [preset, setPreset] = useState("");
  const [style, setStyle] = useState("custom");
  const [prompt, setPrompt] = useState("");
  const [refs, setRefs] = useState<Reference[]>([]);
  const [rounds, setRounds] = useState<{ id: string; ideas: Shown[] }[]>([]);
  const [roundId, setRoundId] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [finished, setFinished] = useState<Shown[]>([]);
  const [busy, setBusy] = useState<"generate" | "refine" | "save" | "export" | "mark" | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [cardError, setCardError] = useState<unknown>(null);
  const [picker, setPicker] = useState<"icon" | "logo" | "reference" | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; actions: MenuAction[] } | null>(null);
  const [guide, setGuide] = useState(false);
  const [done, flashDone] = useFlash();
  const [saving, setSaving] = useState<string | null>(null);
  const seenRunning = useRef(new Set<string>());
  const loadedJobs = useRef(new Set<string>());

  // Each read feeds a part of the page: a failure is said at the top, and the generator keeps working.
  const reads = {
    icons: useQueryState<{ assetId: string; url?: string; isLogo?: boolean }[]>("assets:listIcons", native ? { projectId: project.id } : "skip"),
    marks: useQueryState<{ assetId: string; url?: string; isCurrent?: boolean }[]>("assets:listLogoMarks", native ? { projectId: project.id } : "skip"),
    jobs: useQueryState<ImageJob[]>("ai/imageJobs:forProject", native ? { projectId: project.id } : "skip"),
    history: useQueryState<HistoryRound[]>("ai/generations:logoHistory", native ? { projectId: project.id } : "skip"),
  };
  const icons = reads.icons.data;
  const marks = reads.marks.data;
  const jobs = reads.jobs.data;
  const history = reads.history.data;
  const readFailure = firstFailure(Object.values(reads));
  const setLogo = useMutation("projects:setLogo");
  const setLogoMark = useMutation("projects:setLogoMark");
  const createAiUploadUrl = useMutation<string>("ai/uploads:createAiUploadUrl");
  const startConcepts = useAction("ai/imageJobs:startLogoConcepts");
  const startRefine = useAction("ai/imageJobs:startRefineLogo");
  const startMark = useAction("ai/imageJobs:startLogoMark");
  const ensureIdentity = useMutation("pages:ensurePublishingIdentity");
  const lockIdentity = useMutation("pages:lockIdentity");

  const currentIcon = icons?.find((i) => i.isLogo)?.url ?? project.logoUrl;
  const iconCandidate = currentIcon ? undefined : (project.iconUrl ?? folderIcon);
  const currentLogo = marks?.find((m) => m.isCurrent)?.url ?? project.logoMarkUrl;
  const logoSource = project.logoUrl ?? project.iconUrl ?? folderIcon;
  const current = mode === "logo" ? currentLogo : currentIcon;
  const formats = offeredFormats(platformMix(project.targets));
  const modeJobs = (jobs ?? []).filter((j) => (j.kind === "logo_concepts" || j.kind === "logo_final") && Boolean(j.transparent) === (mode === "logo"));
  const runningJob = modeJobs.find((j) => j.status === "running");
  const markRunning = (jobs ?? []).some((j) => j.kind === "logo_mark" && j.status === "running");
  const round = rounds.find((r) => r.id === roundId) ?? null;

  useEffect(() => {
    urls.show([...(round?.ideas ?? []).map((i) => i.url), ...finished.map((f) => f.url), ...refs.map((r) => r.url), saving]);
  }, [urls, round, finished, refs, saving]);

  const setMode = (next: LogoMode) => {
    writeLogoMode(project.id, next);
    setModeState(next);
    setRounds([]);
    setRoundId(null);
    setFinished([]);
    setError(null);
  };
  const setChoice = (next: LogoChoice) => {
    writeLogoChoice(project.id, next);
    setChoiceState(next);
  };

  const download = async (outputs: { storageId: string; url: string }[]): Promise<Shown[]> =>
    Promise.all(outputs.map(async (o) => ({ key: o.storageId, storageId: o.storageId, url: urls.create(await downloadImage(o.url)) })));

  const loadOutputs = async (id: string, kind: "concepts" | "final", outputs: { storageId: string; url: string }[]) => {
    try {
      const shown = await download(outputs);
      if (kind === "final") {
        setFinished(shown);
        setSelected(shown[0]?.key ?? null);
      } else {
        setRounds((rs) => [...rs.filter((r) => r.id !== id), { id, ideas: shown }]);
        setRoundId(id);
        setSelected(shown[0]?.key ?? null);
        setFinished([]);
      }
    } catch (e) {
      setError(e);
    }
  };

  useEffect(() => {
    for (const job of modeJobs) {
      if (job.status === "running") seenRunning.current.add(job.id);
      if (job.status === "complete" && seenRunning.current.has(job.id) && !loadedJobs.current.has(job.id)) {
        loadedJobs.current.add(job.id);
        void loadOutputs(job.id, job.kind === "logo_final" ? "final" : "concepts", job.outputs ?? []);
      }
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the job list drives loading
  }, [jobs, mode]);

  useEffect(() => {
    if (rounds.length > 0 || finished.length > 0 || !history) return;
    const newest = history.find((r) => r.mode === mode);
    if (newest) void loadOutputs(newest.id, newest.kind === "logos" ? "final" : "concepts", newest.images);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only on entry and mode change
  }, [history, mode]);

  const uploadForAi = async (blob: Blob): Promise<string> => uploadAiImage(await createAiUploadUrl({ projectId: project.id }), blob);

  const generate = async () => {
    setBusy("generate");
    setError(null);
    try {
      const styleIds: string[] = [];
      let baseId: string | undefined;
      for (const ref of refs) {
        const id = await uploadForAi(ref.blob);
        if (ref.role === "style") styleIds.push(id);
        else baseId = id;
      }
      await startConcepts({
        projectId: project.id,
        prompt: composeLogoPrompt(project, style, prompt),
        referenceIds: styleIds,
        ...(baseId ? { baseId } : {}),
        quality: choice.quality,
        count: choice.count,
        transparent: mode === "logo",
      });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };

  const refine = async () => {
    const idea = round?.ideas.find((i) => i.key === selected);
    if (!idea) return;
    setBusy("refine");
    setError(null);
    try {
      const png = mode === "logo" ? await downscaleImage(idea.url) : await renderIcon(idea.url, 1024, "store");
      let conceptId: string;
      try {
        conceptId = await uploadForAi(png);
      } catch {
        throw new Error("Could not upload the chosen idea.");
      }
      const styleIds: string[] = [];
      for (const ref of refs.filter((r) => r.role === "style")) styleIds.push(await uploadForAi(ref.blob));
      await startRefine({
        projectId: project.id,
        prompt: composeLogoPrompt(project, style, prompt),
        conceptId,
        referenceIds: styleIds,
        count: 1,
        quality: refineQuality(choice.quality),
        transparent: mode === "logo",
      });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };

  const applyImage = async (image: Shown, as: LogoMode = mode, onError: (e: unknown) => void = setError) => {
    setBusy("save");
    setSaving(image.url);
    onError(null);
    try {
      if (as === "logo") await saver.saveLogo(project.id, image.url);
      else await saver.saveAppIcon(project, image.url);
      urls.release(image.url);
      flashDone();
    } catch (e) {
      onError(e);
    } finally {
      setSaving(null);
      setBusy(null);
    }
  };

  const applyPicked = async (picked: Picked, as: LogoMode) => {
    setPicker(null);
    if ("url" in picked) {
      setFinished([{ key: picked.url, url: picked.url }]);
      return applyImage({ key: picked.url, url: picked.url }, as, setCardError);
    }
    const url = urls.create(picked.file);
    setFinished([{ key: url, url }]);
    await applyImage({ key: url, url }, as, setCardError);
  };

  const addPickedReference = async (picked: Picked, role?: "improve" | "style") => {
    setPicker(null);
    try {
      const blob = await downscaleImage("url" in picked ? picked.url : picked.file);
      const next = addReference(refs, { id: crypto.randomUUID(), url: urls.create(blob), blob }, role);
      if (next) setRefs(next);
    } catch (e) {
      setError(e);
    }
  };

  const makeLogo = async () => {
    if (!logoSource) return;
    setBusy("mark");
    setCardError(null);
    try {
      const sourceId = await uploadForAi(await downscaleImage(logoSource));
      await startMark({ projectId: project.id, sourceId });
    } catch (e) {
      setCardError(e);
    } finally {
      setBusy(null);
    }
  };

  /** Makes an earlier image (or none) the current app icon or logo. */
  const choose = (kind: LogoMode, assetId: string | null, url: string | undefined) => {
    const save = kind === "icon" ? setLogo : setLogoMark;
    void save({ projectId: project.id, assetId }).then(
      () => uiStore.getState().updateProject(project.id, kind === "icon" ? { logoUrl: url } : { logoMarkUrl: url }),
      setCardError,
    );
  };

  const exportFormat = async (format: IconFormat, url: string) => {
    setBusy("export");
    setError(null);
    try {
      if (native) {
        await ensureIdentity({ projectId: project.id });
        await lockIdentity({ projectId: project.id });
      }
      const files = await iconExportFiles(format, url, project.name, (u, size, s) => renderIcon(u, size, s));
      await saveExportsToFolder(files);
      flashDone();
    } catch (e) {
      setError(e);
    } finally {
      setBusy(null);
    }
  };
  const exportMenu = (button: HTMLElement, url: string) => {
    if (formats.length === 1) return void exportFormat(formats[0]!, url);
    setMenu({ ...menuPlace(button), actions: formats.map((f) => ({ label: f.label, run: () => void exportFormat(f, url) })) });
  };

  const iconCard = (
    <section className="pj-logo-card" aria-label="App icon">
      <strong>App icon</strong>
      <p className="pj-note">The full square icon the App Store and Google Play show. They round the corners themselves.</p>
      <div className="pj-row">
        {(currentIcon ?? iconCandidate) && <img src={currentIcon ?? iconCandidate} alt="App icon" width={64} height={64} />}
        <span className="pj-note">{currentIcon ? "For the stores" : "Not set yet"}</span>
      </div>
      <div className="pj-row">
        {!currentIcon && iconCandidate ? (
          <Button size="sm" onClick={() => void applyPicked({ url: iconCandidate }, "icon")}>
            Use app icon
          </Button>
        ) : (
          <Button size="sm" onClick={() => setPicker("icon")}>
            {currentIcon ? "Change" : "Choose"}
          </Button>
        )}
        <MoreButton
          actions={[
            ...(!currentIcon && iconCandidate ? [{ label: "Choose an image", run: () => setPicker("icon") }] : []),
            ...(currentIcon
              ? [
                  ...formats.map((f) => ({ label: `Export ${f.label}`, run: () => void exportFormat(f, currentIcon) })),
                  { label: "Remove app icon", danger: true, run: () => choose("icon", null, undefined) },
                ]
              : []),
          ]}
          onOpen={setMenu}
        />
      </div>
      <EarlierPictures items={(icons ?? []).filter((i) => !i.isLogo)} alt="Earlier app icon" onUse={(id, url) => choose("icon", id, url)} />
      {mode === "icon" && cardError != null && <ErrorNotice error={cardError} onDismiss={() => setCardError(null)} />}
    </section>
  );

  const making = busy === "mark" || markRunning;
  const logoCard = (
    <section className="pj-logo-card" aria-label="Logo">
      <strong>Logo</strong>
      <p className="pj-note">Your logo without a background, for the website and marketing. The stores use the app icon.</p>
      <div className="pj-row">
        {currentLogo && <img className="pj-checker" src={currentLogo} alt="Logo" width={64} height={64} />}
        <span className="pj-note">{making ? "Making from app icon…" : currentLogo ? "For the website" : "Not set yet"}</span>
      </div>
      <div className="pj-row">
        {currentLogo || !logoSource ? (
          <Button size="sm" onClick={() => setPicker("logo")}>
            {currentLogo ? "Change" : "Choose"}
          </Button>
        ) : (
          <Button size="sm" loading={making} onClick={() => void makeLogo()}>
            Make from app icon
          </Button>
        )}
        <MoreButton
          actions={[
            ...(currentLogo && logoSource ? [{ label: "Make from app icon", run: () => void makeLogo() }] : []),
            ...(!currentLogo && logoSource ? [{ label: "Choose an image", run: () => setPicker("logo") }] : []),
            ...(currentLogo ? [{ label: "Remove logo", danger: true, run: () => choose("logo", null, undefined) }] : []),
          ]}
          onOpen={setMenu}
        />
      </div>
      <EarlierPictures items={(marks ?? []).filter((m) => !m.isCurrent)} alt="Earlier logo" checker onUse={(id, url) => choose("logo", id, url)} />
      {mode === "logo" && cardError != null && <ErrorNotice error={cardError} onDismiss={() => setCardError(null)} />}
    </section>
  );

  const improveCount = refs.filter((r) => r.role === "improve").length;
  const placeholders = busy === "generate" ? choice.count : busy === "refine" ? 1 : (runningJob?.count ?? 4);
  const generating = busy === "generate" || busy === "refine" || Boolean(runningJob);
  const useLabel = mode === "logo" ? "Use as logo" : "Use as app icon";

  return (
    <div className="pj-logo">
      <aside className="pj-logo-side">
        <h1 className="u-sr-only">Logo</h1>
        {readFailure && <FailedPanel title="Earlier logos and generations could not load" message={readFailure.message} onRetry={readFailure.retry} />}
        <Field label="What to make">
          <SegmentedControl
            ariaLabel="What to make"
            value={mode}
            onChange={setMode}
            options={[
              { value: "icon", label: "App icon" },
              { value: "logo", label: "Logo" },
            ]}
          />
        </Field>
        {mode === "icon" ? iconCard : logoCard}
        <strong>{mode === "logo" ? "Create a logo" : "Create an app icon"}</strong>
        <Field label="Idea">
          <OptionSelect
            label="Idea"
            value={preset}
            options={IDEA_PRESETS}
            onChange={(id) => {
              setPreset(id);
              const text = IDEA_PRESETS.find((p) => p.id === id)?.text;
              if (text) setPrompt(text);
            }}
          />
        </Field>
        <Field label="Style">
          <OptionSelect label="Style" value={style} options={DRAWING_STYLES} onChange={setStyle} />
        </Field>
        <TextArea aria-label="Prompt" rows={4} placeholder="What should it show?" value={prompt} onChange={(e) => setPrompt(e.target.value)} />
        <Field label="Images" hint="Optional. Improve an existing image, or copy the style of up to two.">
          <div className="pj-refs">
            {refs.map((r) => (
              <div key={r.id} className="pj-ref">
                <img src={r.url} alt="" />
                <Tooltip label={r.role === "improve" ? "AI makes a better version of this image" : "AI copies only its colours and style"}>
                  <Button
                    variant="secondary"
                    size="sm"
                    onClick={() => {
                      const next = switchRole(refs, r.id);
                      if (next) setRefs(next);
                    }}
                  >
                    {r.role === "improve" ? "Improve" : "Style"}
                  </Button>
                </Tooltip>
                <Button variant="ghost" size="sm" onClick={() => setRefs(refs.filter((x) => x.id !== r.id))}>
                  Remove
                </Button>
              </div>
            ))}
          </div>
          <div className="pj-row">
            {canAddReference(refs) && (
              <Button variant="secondary" size="sm" onClick={() => setPicker("reference")}>
                Add an image
              </Button>
            )}
            {improveCount === 0 && current && (
              <Tooltip label={mode === "logo" ? "Improve the current logo" : "Improve the current app icon"}>
                <Button variant="secondary" size="sm" onClick={() => void addPickedReference({ url: current }, "improve")}>
                  Improve current
                </Button>
              </Tooltip>
            )}
          </div>
        </Field>
        <div className="pj-row">
          <SegmentedControl<LogoQuality>
            ariaLabel="Quality"
            size="sm"
            value={choice.quality}
            onChange={(quality) => setChoice({ ...choice, quality })}
            options={[
              { value: "low", label: "Low" },
              { value: "medium", label: "Medium" },
              { value: "high", label: "High" },
            ]}
          />
          <SegmentedControl<"1" | "2" | "4">
            ariaLabel="Ideas"
            size="sm"
            value={String(choice.count) as "1" | "2" | "4"}
            onChange={(count) => setChoice({ ...choice, count: Number(count) as IdeaCount })}
            options={[
              { value: "1", label: "1" },
              { value: "2", label: "2" },
              { value: "4", label: "4" },
            ]}
          />
        </div>
        <Button variant="ai" loading={busy === "generate"} disabled={busy !== null} onClick={() => void generate()}>
          Generate
        </Button>
        {error != null && <ErrorNotice error={error} onDismiss={() => setError(null)} />}
        <SetupGuideButton label="How it works" onClick={() => setGuide(true)} />
      </aside>
      <main className="pj-logo-main">
        {generating ? (
          <>
            <div className="pj-grid" style={{ ["--pj-columns" as string]: placeholders > 1 ? 2 : 1 }}>
              {Array.from({ length: placeholders }, (_, i) => (
                <div key={i} className="pj-placeholder" />
              ))}
            </div>
            <p>{busy === "refine" || runningJob?.kind === "logo_final" ? "Improving…" : "Generating ideas…"}</p>
            <p className="pj-note">You can leave this page. We will let you know when it is ready.</p>
          </>
        ) : finished.length > 0 ? (
          <>
            <div className="pj-row">
              <strong>Finished</strong>
              {round && (
                <Button variant="ghost" size="sm" onClick={() => setFinished([])}>
                  Back to ideas
                </Button>
              )}
              {done && <span aria-live="polite">✓</span>}
            </div>
            <div className="pj-grid" style={{ ["--pj-columns" as string]: finished.length > 1 ? 2 : 1 }}>
              {finished.map((f) => (
                <div key={f.key} className={mode === "logo" ? "pj-tile pj-checker" : "pj-tile"}>
                  <img src={f.url} alt="Finished image" />
                </div>
              ))}
            </div>
            <div className="pj-row">
              {mode === "icon" && (
                <Button variant="secondary" loading={busy === "export"} onClick={(e) => exportMenu(e.currentTarget, finished[0]!.url)}>
                  Export
                </Button>
              )}
              <Button loading={busy === "save"} onClick={() => void applyImage(finished.find((f) => f.key === selected) ?? finished[0]!)}>
                {useLabel}
              </Button>
            </div>
          </>
        ) : round ? (
          <>
            <div className="pj-grid" style={{ ["--pj-columns" as string]: round.ideas.length > 1 ? 2 : 1 }}>
              {round.ideas.map((idea, i) => (
                <button
                  key={idea.key}
                  type="button"
                  className={mode === "logo" ? "pj-tile pj-checker" : "pj-tile"}
                  aria-pressed={selected === idea.key}
                  onClick={() => setSelected(idea.key)}
                  onDoubleClick={() => setFinished([idea])}
                >
                  <img src={idea.url} alt={`Idea ${i + 1}`} />
                </button>
              ))}
            </div>
            {selected && (
              <div className="pj-row">
                <Tooltip label="Redraws the picked idea with cleaner detail">
                  <Button variant="ai" disabled={busy !== null} onClick={() => void refine()}>
                    Improve
                  </Button>
                </Tooltip>
                <Button loading={busy === "save"} onClick={() => void applyImage(round.ideas.find((i) => i.key === selected)!)}>
                  {useLabel}
                </Button>
                {done && <span aria-live="polite">✓</span>}
              </div>
            )}
          </>
        ) : (
          <EmptyState title={mode === "logo" ? "Create a logo" : "Create an app icon"} description="Describe it on the left, then Generate." />
        )}
        {(history ?? []).some((r) => r.mode === mode) && (
          <Field label="Earlier rounds" hint="Ideas and finished images from the last 30 days.">
            <div className="pj-rounds">
              {(history ?? [])
                .filter((r) => r.mode === mode)
                .map((r) => (
                  <Tooltip key={r.id} label={`${r.kind === "logos" ? "Finished" : "Ideas"} · ${new Date(r.createdAt).toLocaleString()}`}>
                    <button
                      type="button"
                      className="pj-round"
                      aria-label={`${r.kind === "logos" ? "Finished" : "Ideas"} · ${new Date(r.createdAt).toLocaleString()}`}
                      aria-current={r.id === roundId}
                      onClick={() => void loadOutputs(r.id, r.kind === "logos" ? "final" : "concepts", r.images)}
                    >
                      {r.images.slice(0, 4).map((i) => (
                        <img key={i.storageId} src={i.url} alt="" />
                      ))}
                    </button>
                  </Tooltip>
                ))}
            </div>
          </Field>
        )}
      </main>
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={menu.actions} onClose={() => setMenu(null)} />}
      {picker && (
        <PickerDialog
          title={picker === "icon" ? "Choose the app icon" : picker === "logo" ? "Choose the logo" : "Add an image"}
          project={project}
          folderIcon={folderIcon}
          onClose={() => setPicker(null)}
          onPick={(picked) => void (picker === "reference" ? addPickedReference(picked) : applyPicked(picked, picker))}
        />
      )}
      {guide && <SetupGuideDialog guide={LOGO_GUIDE} onClose={() => setGuide(false)} onOpenLink={(url) => void openExternal(url)} />}
    </div>
  );
}

/** The project's Logo section: the app icon and the logo, picked or made with AI. */
export function IconGeneratorPage() {
  const project = useActiveProject();
  if (!project) return <EmptyState title="Open a project first." />;
  return <IconGenerator key={project.id} project={project} />;
}

export default IconGeneratorPage;
