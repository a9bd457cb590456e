import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useBackend, useMutation, useQuery } from "../backend/hooks";
import { DESIGN_FONT_FAMILIES } from "../creative/public";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { ColorField } from "../kit/ColorPicker";
import { ContextMenu, type MenuAction } from "../kit/ContextMenu";
import { Checkbox, SegmentedControl, Slider, ToggleChip } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { EmptyState, PanelSection, Toolbar } from "../kit/layout";
import { Select } from "../kit/Select";
import { Tooltip } from "../kit/Tooltip";
import { hasNativeBridge } from "../native/bridge";
import { commands } from "../native/commands";
import { appKey } from "../store/identity";
import type { UiProject } from "../store/uiStore";
import { safeExportName, saveExportsToFolder } from "../shared/media/exportImages";
import { uploadToStorage } from "../uploads/r2Uploads";
import { createObjectUrls } from "./objectUrls";
import { useActiveProject, useStorageFunctions } from "./projectHooks";
import { splashDesigner } from "../shared/design/splashDesigner";
import {
  BRAND_SIZE,
  LOGO_RADIUS,
  LOGO_SIZE,
  PREVIEW_DEVICES,
  SETUP_LABELS,
  TABLET_LOGO_SIZE,
  brandColorFor,
  capabilities,
  circleColorFor,
  defaultPreviewDevices,
  dragOffsets,
  offeredPreviewDevices,
  previewScale,
  shownPreviewDevices,
  type BrandAlign,
  type PreviewDeviceId,
  type SplashSettings,
  type SplashSetup,
} from "./splashModel";
import { buildPlan, settingsForPlan, type InstallPlan } from "./splashPlans";
import { installPlan } from "./splashInstall";
import { backgroundColor, createSplashRenderer, customArtboardLoader } from "./splashRenderer";
import { useFolderDetection, useSplashSettings, type FolderDetection } from "./splashState";
import { useLinkFolder } from "./useLinkFolder";
import { SwitchRow } from "./SwitchRow";
import { PictureFileInput } from "./pictureInputs";
import "./project.css";

const devicesKey = (projectId: string | undefined) => appKey(`splash-devices:${projectId ?? "none"}`);

function readDevices(projectId: string, targets: readonly string[] | undefined): PreviewDeviceId[] {
  try {
    const raw = localStorage.getItem(devicesKey(projectId));
    const list = raw ? (JSON.parse(raw) as unknown) : null;
    if (Array.isArray(list)) return list.filter((d): d is PreviewDeviceId => PREVIEW_DEVICES.some((p) => p.id === d));
  } catch {
    // Unreadable: the project's default.
  }
  return defaultPreviewDevices(targets);
}

/** The file the installation changes, for the setup label's tooltip. */
function changedFile(setup: SplashSetup): string {
  if (setup.kind === "expo") return setup.appJsonPath;
  if (setup.kind === "flutter") return [setup.dir, "flutter_native_splash.yaml"].filter(Boolean).join("/");
  if (setup.kind === "ios") return setup.storyboardPath;
  return "";
}

interface Uploaded {
  logo?: string;
  darkLogo?: string;
  brand?: string;
}

type InstallStep =
  | { kind: "where"; noSetup: boolean }
  | { kind: "confirm"; plan: InstallPlan; setup: Exclude<SplashSetup, { kind: "none" }> }
  | { kind: "done"; note: string };

function Preview({
  settings,
  setup,
  shown,
  dark,
  logoUrl,
  brandUrl,
  onDrag,
  onDropFile,
  emptyOverlay,
}: {
  settings: SplashSettings;
  setup: SplashSetup;
  shown: PreviewDeviceId[];
  dark: boolean;
  logoUrl?: string;
  brandUrl?: string;
  onDrag: (x: number, y: number) => void;
  onDropFile: (file: File) => void;
  emptyOverlay: React.ReactNode;
}) {
  const area = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 900, height: 600 });
  useEffect(() => {
    const el = area.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => entry && setSize({ width: entry.contentRect.width, height: entry.contentRect.height }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const caps = capabilities(setup);
  const devices = PREVIEW_DEVICES.filter((d) => shown.includes(d.id));
  const scale = previewScale(size.width, size.height, devices);
  const background = dark ? settings.darkBackground : settings.background;

  const startDrag = (e: ReactPointerEvent, side: number) => {
    if (e.button !== 0) return;
    const start = { x: settings.logoX ?? 0, y: settings.logoY ?? 0 };
    const [x0, y0] = [e.clientX, e.clientY];
    const move = (m: PointerEvent) => {
      const next = dragOffsets(start, m.clientX - x0, m.clientY - y0, side);
      onDrag(next.x, next.y);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  return (
    <div
      ref={area}
      className="pj-splash-preview"
      data-testid="splash-preview"
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => {
        e.preventDefault();
        const file = e.dataTransfer.files[0];
        if (file && file.type.startsWith("image/")) onDropFile(file);
      }}
    >
      {devices.map((d) => {
        const logoSide = (d.id === "ipad" && caps.ipadSize ? settings.tabletLogoSize : settings.logoSize) * scale;
        const radius = settings.rounded ? logoSide * LOGO_RADIUS : 0;
        const dx = ((settings.logoX ?? 0) / 100) * logoSide;
        const dy = ((settings.logoY ?? 0) / 100) * logoSide;
        const android = d.platform === "android";
        const circle = (settings.iconBackground ? 160 : 192) * scale;
        const circleColor = dark ? (settings.darkIconBackground ?? settings.iconBackground) : settings.iconBackground;
        const img = logoUrl ? (
          <img src={logoUrl} alt="" draggable={false} style={{ width: "100%", height: "100%", objectFit: "contain", transform: android ? undefined : `translate(${dx}px, ${dy}px)` }} />
        ) : null;
        const box = (
          <div
            className="pj-splash-logo"
            onPointerDown={(e) => startDrag(e, logoSide)}
            style={{ width: logoSide, height: logoSide, borderRadius: radius, transform: android ? `translate(${dx}px, ${dy}px)` : undefined }}
          >
            {img}
          </div>
        );
        return (
          <figure key={d.id} className="pj-splash-device" style={{ margin: 0 }}>
            <div className="pj-splash-screen" style={{ width: d.width * scale, height: d.height * scale, borderRadius: d.radius * scale, background }}>
              {android ? (
                <div
                  className="pj-splash-circle"
                  style={{ width: circle, height: circle, background: circleColor ?? "transparent", border: circleColor ? undefined : "1px dashed rgba(127,127,127,0.6)" }}
                >
                  {box}
                </div>
              ) : (
                box
              )}
              {caps.brand && settings.brand && brandUrl && (
                <img
                  className="pj-splash-brand"
                  src={brandUrl}
                  alt=""
                  style={{
                    width: 200 * scale,
                    height: 80 * scale,
                    bottom: 60 * scale,
                    ...(android || !caps.brandAlign || (settings.brand.align ?? "center") === "center"
                      ? { left: "50%", transform: "translateX(-50%)" }
                      : settings.brand.align === "left"
                        ? { left: 0 }
                        : { right: 0 }),
                  }}
                />
              )}
            </div>
            <figcaption>{d.label}</figcaption>
          </figure>
        );
      })}
      {emptyOverlay}
    </div>
  );
}

function SplashEditor({ project }: { project: UiProject }) {
  const backend = useBackend();
  const storage = useStorageFunctions();
  const register = useMutation("assets:register");
  const markInstalled = useMutation("splash:markInstalled");
  const linkFolder = useLinkFolder(project.id);
  const { detection, rescan } = useFolderDetection(project.folderPath);
  const folderLogo = detection?.folderLogo ?? undefined;
  const { record, settings, update, saveError, flush } = useSplashSettings(project.id, detection, project.logoUrl);
  const editorAssets = useQuery<{ assetId: string; url?: string; fileName?: string; displayType?: string }[]>(
    "assets:listEditorAssets",
    { projectId: project.id, uploadedOnly: true },
  );
  const icons = useQuery<{ assetId: string; isLogo?: boolean }[]>("assets:listIcons", { projectId: project.id });
  const urls = useMemo(() => createObjectUrls(), []);
  useEffect(() => () => urls.revokeAll(), [urls]);
  const [uploaded, setUploaded] = useState<Uploaded>({});
  const [error, setError] = useState<unknown>(null);
  const [devices, setDevices] = useState<PreviewDeviceId[]>(() => readDevices(project.id, project.targets));
  const [darkPreview, setDarkPreview] = useState(false);
  const [brandPreview, setBrandPreview] = useState<{ light?: string; dark?: string }>({});
  const [install, setInstall] = useState<InstallStep | null>(null);
  const [busy, setBusy] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [pendingInstall, setPendingInstall] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const uploadTarget = useRef<"logo" | "darkLogo" | "brand">("logo");

  const setup = detection?.setup ?? ({ kind: "none" } as const);
  const caps = capabilities(setup);
  const offered = offeredPreviewDevices(caps);
  const shown = shownPreviewDevices(devices, offered);
  const assets = editorAssets ?? [];
  const logos = assets.filter((a) => a.displayType === "SPLASH_LOGO" && a.url);
  const brandImages = assets.filter((a) => a.displayType === "SPLASH_BRAND" && a.url);

  const lightLogo = uploaded.logo ?? record?.logoUrl ?? project.logoUrl ?? (project.logoUrl ? undefined : folderLogo);
  const darkLogo = settings?.darkLogoAssetId ? (uploaded.darkLogo ?? record?.darkLogoUrl) : undefined;
  const brandImage = settings?.brand?.imageAssetId
    ? (uploaded.brand ?? brandImages.find((a) => a.assetId === settings.brand?.imageAssetId)?.url ?? record?.brandImageUrl)
    : undefined;
  const dark = darkPreview && Boolean(settings?.darkMode) && caps.darkMode;

  useEffect(() => {
    try {
      localStorage.setItem(devicesKey(project.id), JSON.stringify(devices));
    } catch {
      // Remembering the choice is a convenience.
    }
  }, [devices, project.id]);

  useEffect(() => {
    urls.show([uploaded.logo, uploaded.darkLogo, uploaded.brand]);
  }, [urls, uploaded]);

  const renderer = useMemo(
    () =>
      settings
        ? createSplashRenderer(settings, { logoUrl: lightLogo, darkLogoUrl: darkLogo, brandImageUrl: brandImage }, customArtboardLoader(backend, project.id, project.document))
        : null,
    [settings, lightLogo, darkLogo, brandImage, backend, project.id, project.document],
  );

  useEffect(() => {
    if (!renderer || !settings?.brand) {
      setBrandPreview({});
      return;
    }
    let live = true;
    const draw = (d: boolean) => renderer.brand({ dark: d, width: 600, height: 240 }).then((b) => `data:image/png;base64,${b}`);
    void Promise.all([draw(false), settings.darkMode ? draw(true) : Promise.resolve(undefined)]).then(
      ([light, darkUrl]) => live && setBrandPreview({ light, dark: darkUrl }),
      () => live && setBrandPreview({}),
    );
    return () => {
      live = false;
    };
  }, [renderer, settings?.brand, settings?.darkMode]);

  const upload = async (file: File, target: "logo" | "darkLogo" | "brand") => {
    if (!file.type.startsWith("image/")) return;
    const url = urls.create(file);
    setUploaded((u) => ({ ...u, [target]: url }));
    setError(null);
    try {
      const stored = await uploadToStorage(storage, { projectId: project.id, fileName: file.name, mimeType: file.type, body: file });
      const assetId = (await register({
        projectId: project.id,
        objectKey: stored.objectKey,
        kind: "image",
        displayType: target === "brand" ? "SPLASH_BRAND" : "SPLASH_LOGO",
        mimeType: stored.mimeType,
        size: stored.size,
        fileName: stored.fileName,
      })) as string;
      update((s) =>
        target === "brand"
          ? { ...s, brand: { ...(s.brand ?? { color: brandColorFor(s.background), darkColor: brandColorFor(s.darkBackground) }), imageAssetId: assetId } }
          : target === "darkLogo"
            ? { ...s, darkLogoAssetId: assetId }
            : { ...s, logoAssetId: assetId },
      );
    } catch (e) {
      setError(e);
    }
  };
  const pickFile = (target: "logo" | "darkLogo" | "brand") => {
    uploadTarget.current = target;
    fileInput.current?.click();
  };

  const startInstall = async () => {
    if (!settings || !renderer) return;
    setError(null);
    if (!project.folderPath || setup.kind === "none") {
      setInstall({ kind: "where", noSetup: Boolean(project.folderPath) });
      return;
    }
    setBusy(true);
    try {
      const planSettings =
        settings.mode === "custom"
          ? settingsForPlan(settings, await customArtboardLoader(backend, project.id, project.document)(false).then((f) => (f ? backgroundColor(f.artboard.background) : undefined)))
          : settings;
      const plan = await planFor(planSettings, setup, detection);
      setInstall({ kind: "confirm", plan, setup });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };
  const planFor = (planSettings: SplashSettings, s: SplashSetup, d: FolderDetection | null) => {
    const yamlPath = s.kind === "flutter" ? [s.dir, "flutter_native_splash.yaml"].filter(Boolean).join("/") : "";
    return buildPlan(
      planSettings,
      s,
      {
        appJsonText: s.kind === "expo" ? d?.scan?.appJson.find((f) => f.path === s.appJsonPath)?.content : undefined,
        flutterYaml: d?.scan?.splashYaml.find((f) => f.path === yamlPath)?.content,
      },
      createSplashRenderer(planSettings, { logoUrl: lightLogo, darkLogoUrl: darkLogo, brandImageUrl: brandImage }, customArtboardLoader(backend, project.id, project.document)),
    );
  };
  const confirmInstall = async (plan: InstallPlan, s: Exclude<SplashSetup, { kind: "none" }>) => {
    if (!project.folderPath) return;
    setBusy(true);
    setError(null);
    try {
      const note = await installPlan(project.folderPath, plan, s.kind, {
        writeFiles: (args) => commands().writeSplashFiles(args),
        runFlutter: (args) => commands().runFlutterSplash(args),
        markInstalled: () => markInstalled({ projectId: project.id }),
      });
      setInstall({ kind: "done", note });
      rescan();
    } catch (e) {
      setError(e);
      setInstall(null);
    } finally {
      setBusy(false);
    }
  };
  const linkFromDialog = async () => {
    try {
      const path = await linkFolder(project.folderPath ?? null);
      setInstall(null);
      if (path) setPendingInstall(path);
    } catch (e) {
      setError(e);
    }
  };
  useEffect(() => {
    if (pendingInstall && project.folderPath === pendingInstall && detection) {
      setPendingInstall(null);
      void startInstall();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs once the new folder's scan arrived
  }, [pendingInstall, project.folderPath, detection]);

  const exportImages = async () => {
    if (!renderer || !settings) return;
    setError(null);
    const toBlob = (b64: string) => new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "image/png" });
    try {
      const files =
        settings.mode === "custom"
          ? [
              { name: safeExportName(`${project.name}-splash-phone.png`), blob: toBlob(await renderer.full({ tablet: false })) },
              { name: safeExportName(`${project.name}-splash-tablet.png`), blob: toBlob(await renderer.full({ tablet: true })) },
            ]
          : [
              { name: safeExportName(`${project.name}-splash-logo.png`), blob: toBlob(await renderer.logo({ dark: false, size: 1024, canvas: 1024 })) },
              ...(settings.brand
                ? [{ name: safeExportName(`${project.name}-splash-brand.png`), blob: toBlob(await renderer.brand({ dark: false, width: 600, height: 240 })) }]
                : []),
            ];
      await saveExportsToFolder(files);
    } catch (e) {
      setError(e);
    }
  };

  if (!settings)
    return (
      <div className="pj-splash">
        <h1 className="u-sr-only">Splash</h1>
        <EmptyState title="Loading…" />
      </div>
    );

  const modeSwitch = (
    <SegmentedControl
      ariaLabel="Splash type"
      size="sm"
      value={settings.mode}
      onChange={(mode) => update((s) => ({ ...s, mode }))}
      options={[
        { value: "native", label: "Native", description: "Logo on a color, shown by iOS and Android while the app starts." },
        { value: "custom", label: "Custom", description: "Your own full screen design. Android 12+ still starts with the native one." },
      ]}
    />
  );
  const menuActions: MenuAction[] = [
    { label: "Export images", run: () => void exportImages() },
    ...(project.folderPath ? [] : [{ label: "Choose app folder…", run: () => void linkFolder(project.folderPath ?? null).catch(setError) }]),
  ];
  const toolbarEnd = (
    <>
      {SETUP_LABELS[setup.kind] && (
        <Tooltip label={changedFile(setup)}>
          <span className="pj-setup-label" tabIndex={0}>
            {SETUP_LABELS[setup.kind]}
          </span>
        </Tooltip>
      )}
      <Button size="sm" loading={busy} onClick={() => void startInstall()}>
        Install
      </Button>
      <Button variant="secondary" size="sm" onClick={(e) => setMenu({ x: e.clientX, y: e.clientY })}>
        More
      </Button>
    </>
  );
  const dialogs = (
    <>
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={menuActions} onClose={() => setMenu(null)} />}
      {install?.kind === "where" && (
        <Dialog
          title={install.noSetup ? "No splash setup found" : "Where is your app?"}
          onClose={() => setInstall(null)}
          footer={
            <>
              <Button variant="secondary" onClick={() => setInstall(null)}>
                Cancel
              </Button>
              <Button onClick={() => void linkFromDialog()}>{install.noSetup ? "Choose another" : "Choose folder"}</Button>
            </>
          }
        >
          <p>
            {install.noSetup
              ? "Talvoy installs into Expo, Flutter and Xcode apps. Pick another folder, or export the images."
              : "Pick the app's code folder. Talvoy supports Expo, Flutter and Xcode projects."}
          </p>
        </Dialog>
      )}
      {install?.kind === "confirm" && (
        <Dialog
          title={`Install into ${SETUP_LABELS[install.setup.kind]} app`}
          onClose={() => !busy && setInstall(null)}
          dismissable={!busy}
          footer={
            <>
              <Button variant="secondary" disabled={busy} onClick={() => setInstall(null)}>
                Cancel
              </Button>
              <Button loading={busy} onClick={() => void confirmInstall(install.plan, install.setup)}>
                Install
              </Button>
            </>
          }
        >
          <Tooltip label="Your version control can undo it.">
            <p tabIndex={0}>Replaces the current splash.</p>
          </Tooltip>
          <ul className="pj-changes">
            {install.plan.changes.map((c) => (
              <li key={c}>
                <code>{c}</code>
              </li>
            ))}
          </ul>
          {install.setup.kind === "flutter" && !install.setup.hasPackage && <p className="pj-warning">Add flutter_native_splash to dev_dependencies first.</p>}
        </Dialog>
      )}
      {install?.kind === "done" && (
        <Dialog title="Installed" onClose={() => setInstall(null)} footer={<Button onClick={() => setInstall(null)}>Done</Button>}>
          <p>{install.note}</p>
        </Dialog>
      )}
      <PictureFileInput ref={fileInput} testId="splash-file" onFile={(file) => void upload(file, uploadTarget.current)} />
    </>
  );

  if (settings.mode === "custom") {
    const Designer = splashDesigner();
    const start = { background: settings.background, textColor: brandColorFor(settings.background), logoAssetId: settings.logoAssetId ?? icons?.find((i) => i.isLogo)?.assetId };
    return (
      <div className="pj-splash">
        <h1 className="u-sr-only">Splash</h1>
        {Designer ? (
          <Designer projectId={project.id} toolbarStart={modeSwitch} toolbarEnd={toolbarEnd} start={start} />
        ) : (
          <>
            <Toolbar>
              {modeSwitch}
              <span className="pj-spacer" />
              {toolbarEnd}
            </Toolbar>
            <EmptyState title="The designer opens here" description="Design the custom splash in Store Media, then install it from here." />
          </>
        )}
        {(saveError != null || error != null) && (
          <div className="pj-floating-error">
            <ErrorNotice error={error ?? saveError} onRetry={saveError != null ? () => void flush() : undefined} />
          </div>
        )}
        {dialogs}
      </div>
    );
  }

  const set = (patch: Partial<SplashSettings>) => update((s) => ({ ...s, ...patch }));
  const ipadShown = shown.includes("ipad") && caps.ipadSize;
  return (
    <div className="pj-splash">
      <h1 className="u-sr-only">Splash</h1>
      <Toolbar>
        {modeSwitch}
        <span className="pj-divider" />
        {offered.map((id) => {
          const on = shown.includes(id);
          return (
            <ToggleChip
              key={id}
              on={on}
              onClick={() => {
                if (on && shown.length === 1) return;
                setDevices(on ? shown.filter((d) => d !== id) : [...shown, id]);
              }}
            >
              {PREVIEW_DEVICES.find((d) => d.id === id)!.label}
            </ToggleChip>
          );
        })}
        {settings.darkMode && caps.darkMode && (
          <SegmentedControl
            ariaLabel="Appearance"
            size="sm"
            value={darkPreview ? "dark" : "light"}
            onChange={(v) => setDarkPreview(v === "dark")}
            options={[
              { value: "light", label: "Light" },
              { value: "dark", label: "Dark" },
            ]}
          />
        )}
        <span className="pj-spacer" />
        {toolbarEnd}
      </Toolbar>
      <div className="pj-splash-body">
        <Preview
          settings={settings}
          setup={setup}
          shown={shown}
          dark={dark}
          logoUrl={dark && darkLogo ? darkLogo : lightLogo}
          brandUrl={dark ? (brandPreview.dark ?? brandPreview.light) : brandPreview.light}
          onDrag={(x, y) => set({ logoX: x, logoY: y })}
          onDropFile={(file) => void upload(file, "logo")}
          emptyOverlay={
            !lightLogo && detection ? (
              <div className="pj-splash-empty">
                <strong>Add your logo</strong>
                <Button size="sm" onClick={() => pickFile("logo")}>
                  Upload
                </Button>
                {!project.folderPath && (
                  <Button size="sm" variant="secondary" onClick={() => void linkFolder(null).catch(setError)}>
                    Choose app folder
                  </Button>
                )}
                <span>or drop an image here</span>
              </div>
            ) : null
          }
        />
        <aside className="pj-splash-panel" aria-label="Splash settings">
          {(saveError != null || error != null) && <ErrorNotice error={error ?? saveError} onRetry={saveError != null ? () => void flush() : undefined} />}
          <PanelSection title="Logo">
            <OptionSelect
              aria-label="Logo"
              value={settings.logoAssetId ?? ""}
              onChange={(v: string) => {
                if (v === "upload") return pickFile("logo");
                if (v === "") setUploaded((u) => ({ ...u, logo: undefined }));
                set({ logoAssetId: v === "" ? undefined : v });
              }}
              options={[
                { value: "", label: project.logoUrl ? "Project logo" : "From app folder" },
                ...logos.map((a) => ({ value: a.assetId, label: a.fileName || "Logo" })),
                { value: "upload", label: "Upload logo" },
              ]}
            />
            <Button variant="ghost" size="sm" disabled={!settings.logoX && !settings.logoY} onClick={() => set({ logoX: undefined, logoY: undefined })}>
              Center image
            </Button>
            <Checkbox label="Rounded corners" checked={settings.rounded} onChange={(rounded) => set({ rounded })} />
            <Field label={ipadShown ? "Phone size" : "Size"} hint={caps.android ? "Android crops the logo to the circle." : undefined}>
              <Slider label="Logo size" {...LOGO_SIZE} value={settings.logoSize} onChange={(logoSize) => set({ logoSize })} />
            </Field>
            {ipadShown && (
              <Field label="iPad size">
                <Slider label="iPad logo size" {...TABLET_LOGO_SIZE} value={settings.tabletLogoSize} onChange={(tabletLogoSize) => set({ tabletLogoSize })} />
              </Field>
            )}
            <Field label="Horizontal" hint="Moves the image inside its frame: the logo box on iOS, the circle on Android. You can also drag it on a phone.">
              <Slider label="Move left or right" min={-50} max={50} value={settings.logoX ?? 0} onChange={(logoX) => set({ logoX })} />
            </Field>
            <Field label="Vertical">
              <Slider label="Move up or down" min={-50} max={50} value={settings.logoY ?? 0} onChange={(logoY) => set({ logoY })} />
            </Field>
          </PanelSection>
          <PanelSection title="Colors">
            <ColorField label="Background" value={settings.background} onChange={(background) => set({ background })} />
            {settings.darkMode && (
              <ColorField
                label="Background in dark mode"
                value={settings.darkBackground}
                onChange={(darkBackground) => {
                  setDarkPreview(true);
                  set({ darkBackground });
                }}
              />
            )}
            {caps.iconCircle && caps.android && (
              <>
                <Checkbox
                  label="Icon circle"
                  hint="Android only. A color behind the logo."
                  checked={Boolean(settings.iconBackground)}
                  onChange={(on) =>
                    set(
                      on
                        ? { iconBackground: circleColorFor(settings.background), darkIconBackground: circleColorFor(settings.darkBackground) }
                        : { iconBackground: undefined, darkIconBackground: undefined },
                    )
                  }
                />
                {settings.iconBackground && (
                  <ColorField label="Circle color" value={settings.iconBackground} onChange={(iconBackground) => set({ iconBackground })} />
                )}
                {settings.iconBackground && settings.darkMode && (
                  <ColorField label="Circle color in dark mode" value={settings.darkIconBackground ?? settings.iconBackground} onChange={(darkIconBackground) => set({ darkIconBackground })} />
                )}
              </>
            )}
          </PanelSection>
          <PanelSection title="Brand" hint={caps.brand ? "Text or a small image at the bottom." : "Expo splash screens show only the logo. Use Custom for a full design."}>
            <SwitchRow
              label="Show brand"
              disabled={!caps.brand}
              checked={Boolean(settings.brand)}
              onChange={(on) =>
                set({
                  brand: on ? { text: project.name.slice(0, 40), color: brandColorFor(settings.background), darkColor: brandColorFor(settings.darkBackground) } : undefined,
                })
              }
            />
            {settings.brand && caps.brand && (
              <BrandEditor
                settings={settings}
                brandImages={brandImages}
                onChange={(brand) => set({ brand })}
                onUpload={() => pickFile("brand")}
                alignAllowed={caps.brandAlign}
              />
            )}
          </PanelSection>
          <PanelSection title="Dark mode" hint={caps.darkMode ? undefined : "Your app is set to light mode only."}>
            <SwitchRow
              label="Dark mode"
              disabled={!caps.darkMode}
              checked={settings.darkMode}
              onChange={(darkMode) => {
                setDarkPreview(darkMode);
                set({ darkMode });
              }}
            />
            {settings.darkMode && (
              <Field label="Logo">
                {darkLogo ? (
                  <div className="pj-row">
                    <img src={darkLogo} alt="Dark logo" width={40} height={40} />
                    <Button variant="ghost" size="sm" onClick={() => set({ darkLogoAssetId: undefined })}>
                      Same as light
                    </Button>
                  </div>
                ) : (
                  <Button variant="secondary" size="sm" onClick={() => pickFile("darkLogo")}>
                    Upload
                  </Button>
                )}
              </Field>
            )}
          </PanelSection>
        </aside>
      </div>
      {dialogs}
    </div>
  );
}

/** A drop-down over a list of options, answering the chosen value. */
function OptionSelect({
  value,
  onChange,
  options,
  ...rest
}: {
  value: string;
  onChange: (value: string) => void;
  options: { value: string; label: string }[];
  "aria-label": string;
}) {
  return (
    <Select value={value} onChange={(e) => onChange(e.target.value)} aria-label={rest["aria-label"]} selectSize="sm">
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </Select>
  );
}

const WEIGHTS = [
  { value: "400", label: "Regular" },
  { value: "500", label: "Medium" },
  { value: "600", label: "Semibold" },
  { value: "700", label: "Bold" },
  { value: "800", label: "Extra bold" },
];

function BrandEditor({
  settings,
  brandImages,
  onChange,
  onUpload,
  alignAllowed,
}: {
  settings: SplashSettings;
  brandImages: { assetId: string; fileName?: string }[];
  onChange: (brand: NonNullable<SplashSettings["brand"]>) => void;
  onUpload: () => void;
  alignAllowed: boolean;
}) {
  const brand = settings.brand!;
  const image = Boolean(brand.imageAssetId);
  return (
    <>
      <SegmentedControl
        ariaLabel="Brand type"
        size="sm"
        value={image ? "image" : "text"}
        onChange={(v) => {
          if (v === "text") return onChange({ ...brand, imageAssetId: undefined });
          const first = brandImages[0];
          if (first) onChange({ ...brand, imageAssetId: first.assetId });
          else onUpload();
        }}
        options={[
          { value: "text", label: "Text" },
          { value: "image", label: "Image" },
        ]}
      />
      {image ? (
        <OptionSelect
          aria-label="Brand image"
          value={brand.imageAssetId ?? ""}
          onChange={(v: string) => (v === "upload" ? onUpload() : onChange({ ...brand, imageAssetId: v }))}
          options={[...brandImages.map((a) => ({ value: a.assetId, label: a.fileName || "Image" })), { value: "upload", label: "Upload brand image" }]}
        />
      ) : (
        <>
          <Field label="Text">
            <TextInput value={brand.text ?? ""} maxLength={40} onChange={(e) => onChange({ ...brand, text: e.target.value })} />
          </Field>
          <Field label="Font">
            <OptionSelect
              aria-label="Font"
              value={brand.fontFamily ?? "Inter"}
              onChange={(v: string) => onChange({ ...brand, fontFamily: v })}
              options={DESIGN_FONT_FAMILIES.map((f) => ({ value: f, label: f }))}
            />
          </Field>
          <Field label="Weight">
            <OptionSelect aria-label="Weight" value={String(brand.fontWeight ?? 600)} onChange={(v: string) => onChange({ ...brand, fontWeight: Number(v) })} options={WEIGHTS} />
          </Field>
          <Field label="Size">
            <Slider label="Brand size" {...BRAND_SIZE} value={brand.fontSize ?? 17} onChange={(fontSize) => onChange({ ...brand, fontSize })} />
          </Field>
          <ColorField label="Color" value={brand.color} onChange={(color) => onChange({ ...brand, color })} />
          {settings.darkMode && <ColorField label="Brand in dark mode" value={brand.darkColor} onChange={(darkColor) => onChange({ ...brand, darkColor })} />}
        </>
      )}
      {alignAllowed && (
        <Field label="Position" hint="Android 12+ always centers it.">
          <SegmentedControl<BrandAlign>
            ariaLabel="Position"
            size="sm"
            value={brand.align ?? "center"}
            onChange={(align) => onChange({ ...brand, align })}
            options={[
              { value: "left", label: "Left" },
              { value: "center", label: "Center" },
              { value: "right", label: "Right" },
            ]}
          />
        </Field>
      )}
    </>
  );
}

/** The project's Splash section. */
export function SplashEditorPage() {
  const project = useActiveProject();
  if (!project) return null;
  if (!hasNativeBridge()) return <EmptyState title="Desktop app only" />;
  return <SplashEditor key={project.id} project={project} />;
}

export default SplashEditorPage;
