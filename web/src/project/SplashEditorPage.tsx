import { useEffect, useMemo, useRef, useState } from "react";
import { useBackend, useMutation } from "../backend/hooks";
import { useQueryState } from "../backend/queryState";
import { failureMessage } from "../errors/failure";
import { ErrorNotice } from "../errors/ErrorNotice";
import { Button } from "../kit/Button";
import { ColorField } from "../kit/ColorPicker";
import { ContextMenu, type MenuAction } from "../kit/ContextMenu";
import { Checkbox, SegmentedControl, Slider, ToggleChip } from "../kit/controls";
import { Field } from "../kit/inputs";
import { EmptyState, PanelSection, Toolbar } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { Tooltip } from "../kit/Tooltip";
import { hasNativeBridge } from "../native/bridge";
import type { UiProject } from "../store/uiStore";
import { safeExportName, saveExportsToFolder } from "../shared/media/exportImages";
import { uploadToStorage } from "../uploads/r2Uploads";
import { createObjectUrls } from "./objectUrls";
import { useActiveProject, useStorageFunctions } from "./projectHooks";
import { splashDesigner } from "../shared/design/splashDesigner";
import {
  LOGO_SIZE,
  PREVIEW_DEVICES,
  SETUP_LABELS,
  TABLET_LOGO_SIZE,
  brandColorFor,
  capabilities,
  circleColorFor,
  offeredPreviewDevices,
  shownPreviewDevices,
  type SplashSettings,
  type SplashSetup,
} from "./splashModel";
import { createSplashRenderer, customArtboardLoader } from "./splashRenderer";
import { useFolderDetection, useSplashSettings } from "./splashState";
import { useLinkFolder } from "./useLinkFolder";
import { SwitchRow } from "./SwitchRow";
import { PictureFileInput } from "./pictureInputs";
import { BrandEditor, OptionSelect } from "./SplashBrandEditor";
import { useRememberedDevices } from "./splashDevices";
import { SplashInstallDialog } from "./SplashInstallDialog";
import { useSplashInstall } from "./useSplashInstall";
import { SplashPreview } from "./SplashPreview";
import "./project.css";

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

function SplashEditor({ project }: { project: UiProject }) {
  const backend = useBackend();
  const storage = useStorageFunctions();
  const register = useMutation("assets:register");
  const markInstalled = useMutation("splash:markInstalled");
  const linkFolder = useLinkFolder(project.id);
  const { detection, rescan } = useFolderDetection(project.folderPath);
  const folderLogo = detection?.folderLogo ?? undefined;
  const { record, settings, update, saveError, flush } = useSplashSettings(project.id, detection, project.logoUrl);
  // The uploaded logos and brand images only fill the pickers: a failed read shows above them.
  const editorAssetsRead = useQueryState<{ assetId: string; url?: string; fileName?: string; displayType?: string }[]>(
    "assets:listEditorAssets",
    { projectId: project.id, uploadedOnly: true },
  );
  const iconsRead = useQueryState<{ assetId: string; isLogo?: boolean }[]>("assets:listIcons", { projectId: project.id });
  const editorAssets = editorAssetsRead.data;
  const icons = iconsRead.data;
  const picturesFailed = [editorAssetsRead, iconsRead].find((q) => q.error !== undefined);
  const urls = useMemo(() => createObjectUrls(), []);
  useEffect(() => () => urls.revokeAll(), [urls]);
  const [uploaded, setUploaded] = useState<Uploaded>({});
  const [error, setError] = useState<unknown>(null);
  const [devices, setDevices] = useRememberedDevices(project.id, project.targets);
  const [darkPreview, setDarkPreview] = useState(false);
  const [brandPreview, setBrandPreview] = useState<{ light?: string; dark?: string }>({});
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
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


  const { install, setInstall, busy, startInstall, confirmInstall, linkFromDialog } = useSplashInstall({
    project,
    settings,
    renderer,
    setup,
    detection,
    images: { logoUrl: lightLogo, darkLogoUrl: darkLogo, brandImageUrl: brandImage },
    linkFolder,
    markInstalled: () => markInstalled({ projectId: project.id }),
    rescan,
    setError,
  });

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
      {install && (
        <SplashInstallDialog
          install={install}
          busy={busy}
          onClose={() => setInstall(null)}
          onChooseFolder={() => void linkFromDialog()}
          onConfirm={(plan, setup) => void confirmInstall(plan, setup)}
        />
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
        <SplashPreview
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
          {picturesFailed && (
            <FailedPanel
              title="The uploaded logos and images could not load"
              message={failureMessage(picturesFailed.error)}
              onRetry={() => [editorAssetsRead, iconsRead].forEach((q) => q.error !== undefined && q.retry())}
            />
          )}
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

/** The project's Splash section. */
export function SplashEditorPage() {
  const project = useActiveProject();
  if (!project) return null;
  if (!hasNativeBridge()) return <EmptyState title="Desktop app only" />;
  return <SplashEditor key={project.id} project={project} />;
}

export default SplashEditorPage;
