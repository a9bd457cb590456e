import { useEffect, useMemo, useRef, useState } from "react";
import { useAction, useMutation } from "../backend/hooks";
import { TranslateDialog } from "../shared/ui/TranslateDialog";
import { appStoreLocaleName } from "../shared/stores/appStoreLocales";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { Button, CopyButton } from "../kit/Button";
import { ColorField } from "../kit/ColorPicker";
import { Switch } from "../kit/controls";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Toolbar } from "../kit/layout";
import { Select } from "../kit/Select";
import { SaveStatusIndicator, useSaveStatus } from "../project/public";
import { AppIdentity } from "../store/identity";
import type { UiProject } from "../store/uiStore";
import { InstallAppLinksDialog, SetUpAppLinksDialog } from "./AppLinkDialogs";
import { FillInDialog } from "./FillInDialog";
import {
  FormGroup,
  MenuButton,
  ViewPanes,
  ViewSwitch,
  type PaneView,
} from "./formPieces";
import { HeaderGroup } from "./HeaderGroup";
import { LogoRow } from "./LogoRow";
import { PageAddressDialog } from "./PageAddressDialog";
import { PublishDialog } from "./PublishDialog";
import { SectionCard, useSectionDrag } from "./SectionCard";
import {
  AssetPicker,
  AssetThumb,
  BackgroundControl,
  useSiteAssets,
} from "./SiteAssets";
import { SitePreview } from "./SitePreview";
import { TemplatesDialog } from "./TemplatesDialog";
import { moveEntry, type ProjectStores } from "./siteImages";
import {
  mergeTranslations,
  translationRequest,
  untranslatedWarning,
  type SiteTranslationResult,
} from "./siteTranslation";
import {
  hasSomeText,
  publishButtonState,
  sectionImages,
  takeSnapshot,
  type PublishSnapshot,
} from "./sitePublishing";
import { siteAddress, type SelectRequest } from "./sitePreview";
import type { DraftBody } from "./siteSaving";
import { useSiteEditor } from "./useSiteEditor";
import { useSiteUploads } from "./useSiteUploads";
import {
  FONT_LABELS,
  SECTION_CATALOGUE,
  SITE_FONTS,
  SITE_LIMITS,
  applyTemplate,
  duplicateSection,
  newSection,
  validateSiteSettings,
  type SectionTexts,
  type SiteFont,
  type SiteImage,
  type SiteSection,
} from "../shared/website/websiteModel";

type View = PaneView;
type GroupId =
  "style" | "header" | "sections" | "seo" | "download" | "appLinks";

const INITIAL_GROUPS: Record<GroupId, boolean> = {
  style: true,
  header: false,
  sections: true,
  seo: false,
  download: false,
  appLinks: false,
};

export interface PageIdentity {
  slug: string | null;
  publicHost: string | null;
  pendingPublicHost: string | null;
}

function siteLanguages(project: UiProject): string[] {
  const primary = project.primaryLocale ?? project.locales?.[0] ?? "en-US";
  return [primary, ...(project.locales ?? []).filter((l) => l !== primary)];
}

function codePoints(text: string | undefined): number {
  return [...(text ?? "")].length;
}

function Counter({ text, limit }: { text: string | undefined; limit: number }) {
  const count = codePoints(text);
  return (
    <span className={count > limit ? "pages-count is-over" : "pages-count"}>
      {`${count}/${limit}`}
    </span>
  );
}

export function WebsiteEditor({
  project,
  identity,
}: {
  project: UiProject;
  identity: PageIdentity | undefined;
}) {
  const editor = useSiteEditor(project.id);
  const assets = useSiteAssets(project.id);
  const uploads = useSiteUploads(project.id);
  const { state: tracker } = useSaveStatus();
  const languages = useMemo(() => siteLanguages(project), [project]);
  const primary = languages[0]!;
  const [locale, setLocale] = useState(primary);
  const [view, setView] = useState<View>("split");
  const [snapshot, setSnapshot] = useState<PublishSnapshot | null>(null);
  const [banner, setBanner] = useState<string | null>(null);
  const [templates, setTemplates] = useState(false);
  const [addressOpen, setAddressOpen] = useState(false);
  const [sharePicker, setSharePicker] = useState(false);
  const [translating, setTranslating] = useState(false);
  const [filling, setFilling] = useState(false);
  const translate = useAction<{
    results: SiteTranslationResult[];
    failed?: string[];
  }>("ai/siteCopy:translateSiteCopy");
  const [groups, setGroups] = useState(INITIAL_GROUPS);
  const [expandedIds, setExpanded] = useState<ReadonlySet<string> | null>(null);
  const [linkDialog, setLinkDialog] = useState<"setup" | "install" | null>(
    null,
  );
  const unpublish = useMutation("sites:unpublish");
  const rootRef = useRef<HTMLDivElement>(null);
  const headerRef = useRef<HTMLElement>(null);
  const downloadRef = useRef<HTMLElement>(null);
  const pendingFocus = useRef<(() => void) | null>(null);
  const { state } = editor;
  const errors = validateSiteSettings(state.settings);
  const hasErrors = Object.keys(errors).length > 0;
  const site = editor.answer?.site ?? null;
  const saved =
    tracker === "saved" &&
    !editor.saver.hasUnsavedWork() &&
    !editor.saver.settingsChanged;
  const button = publishButtonState({
    published: Boolean(site?.published),
    publishedRevision: site?.publishedRevision ?? null,
    revision: editor.revision,
    saved,
    hasText: hasSomeText(state),
    hasErrors,
  });
  const stores: ProjectStores = {
    androidOnly: Boolean(project.playPackageName) && !project.ascAppId,
  };
  const moveSection = (from: number, to: number) =>
    editor.editSettings((s) => ({
      ...s,
      sections: moveEntry(s.sections, from, to),
    }));
  const { drag, target: dropTarget } = useSectionDrag(moveSection);

  // The first section of the site as loaded starts open.
  const firstSection = useRef<string | null | undefined>(undefined);
  if (editor.loaded && firstSection.current === undefined)
    firstSection.current = state.settings.sections[0]?.id ?? null;
  const expanded: ReadonlySet<string> =
    expandedIds ?? new Set(firstSection.current ? [firstSection.current] : []);

  // Focus requested by a click in the preview waits until its group has rendered.
  useEffect(() => {
    const run = pendingFocus.current;
    pendingFocus.current = null;
    run?.();
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (
        !(event.metaKey || event.ctrlKey) ||
        event.altKey ||
        event.isComposing
      )
        return;
      if ((event.target as Element | null)?.closest?.("[role=dialog]")) return;
      const key = event.key.toLowerCase();
      if (key === "z" && !event.shiftKey) editor.undo();
      else if ((key === "z" && event.shiftKey) || key === "y") editor.redo();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [editor]);

  if (!editor.loaded) return <p className="pages-loading">Loading…</p>;

  const host = identity?.pendingPublicHost ?? identity?.publicHost ?? null;
  const liveHost = identity?.publicHost
    ? `${identity.publicHost}.${AppIdentity.domain}`
    : null;
  const draft: DraftBody = state.drafts[locale] ?? {};
  const toggleGroup = (id: GroupId) => (open: boolean) =>
    setGroups((g) => ({ ...g, [id]: open }));
  const setTexts = (sectionId: string, change: Partial<SectionTexts>) =>
    editor.editDraft(locale, (d) => ({
      ...d,
      texts: {
        ...d.texts,
        [sectionId]: { ...d.texts?.[sectionId], ...change },
      },
    }));
  const setImages = (sectionId: string, images: SiteImage[]) =>
    editor.editDraft(locale, (d) => ({
      ...d,
      images: { ...d.images, [sectionId]: images },
    }));
  const setSection = (id: string, change: Partial<SiteSection>) =>
    editor.editSettings((s) => ({
      ...s,
      sections: s.sections.map((x) => {
        if (x.id !== id) return x;
        const next = { ...x, ...change };
        if ("background" in change && !change.background)
          delete next.background;
        return next;
      }),
    }));
  const expand = (id: string, open: boolean) =>
    setExpanded((current) => {
      const next = new Set(current ?? expanded);
      if (open) next.add(id);
      else next.delete(id);
      return next;
    });

  const onSelect = (request: SelectRequest) => {
    if (request.locale && languages.includes(request.locale))
      setLocale(request.locale);
    setView("split");
    expand(request.sectionId, true);
    if (request.field === "header" || request.field === "stores") {
      const group = request.field === "header" ? "header" : "download";
      setGroups((g) => ({ ...g, sections: true, [group]: true }));
      const ref = request.field === "header" ? headerRef : downloadRef;
      pendingFocus.current = () =>
        ref.current?.scrollIntoView?.({ behavior: "smooth", block: "center" });
      return;
    }
    setGroups((g) => ({ ...g, sections: true }));
    pendingFocus.current = () => {
      const card = [
        ...(rootRef.current?.querySelectorAll<HTMLElement>("[data-section]") ??
          []),
      ].find((e) => e.dataset.section === request.sectionId);
      if (!card) return;
      card.scrollIntoView?.({ behavior: "smooth", block: "start" });
      const index = request.index ?? 0;
      if (request.field === "images") {
        const edit = card.querySelector<HTMLElement>(
          `[data-edit-image="${index}"]`,
        );
        if (edit) {
          edit.click();
          return;
        }
      }
      const field =
        request.field === "items"
          ? card.querySelector<HTMLElement>(`[data-item-title="${index}"]`)
          : request.field === "images"
            ? card.querySelector<HTMLElement>("[data-images-button]")
            : card.querySelector<HTMLElement>(
                `[data-field="${request.field}"]`,
              );
      (
        field ?? card.querySelector<HTMLElement>("input, textarea, button")
      )?.focus({ preventScroll: true });
    };
  };

  const onPublishButton = () => {
    if (button.label === "Unpublish") {
      unpublish({ projectId: project.id }).catch((error: unknown) =>
        setBanner(failureMessage(error)),
      );
    } else {
      setSnapshot(takeSnapshot(state, editor.revision));
    }
  };

  const shareImage = state.settings.seo?.shareImageAssetId;
  const setSeo = (change: Partial<NonNullable<typeof state.settings.seo>>) =>
    editor.editSettings((s) => {
      const seo = { ...s.seo, ...change };
      if (!seo.shareImageAssetId) delete seo.shareImageAssetId;
      return { ...s, seo };
    });
  const heroHeading = state.settings.sections.find((s) => s.type === "hero");
  const searchTitle =
    draft.meta?.title?.trim() ||
    `${project.name}: ${(heroHeading && draft.texts?.[heroHeading.id]?.heading) || ""}`;

  const form = (
    <div className="pages-form" onPointerDownCapture={editor.newPointerGroup}>
      <Button size="sm" variant="ai" onClick={() => setFilling(true)}>
        Fill in with AI
      </Button>
      <FormGroup
        title="Style"
        open={groups.style}
        onToggle={toggleGroup("style")}
      >
        <LogoRow project={project} />
        <Field label="Accent" hint="Buttons, links and highlights.">
          <ColorField
            value={state.settings.theme.accent}
            onChange={(accent: string) =>
              editor.editSettings((s) => ({
                ...s,
                theme: { ...s.theme, accent },
              }))
            }
          />
        </Field>
        <Field label="Background">
          <BackgroundControl
            value={{
              color: state.settings.theme.background,
              imageAssetId: state.settings.theme.backgroundImageAssetId,
            }}
            clearable={false}
            videos={false}
            assets={assets}
            onChange={(background) =>
              editor.editSettings((s) => {
                const theme = {
                  ...s.theme,
                  background: background.color ?? s.theme.background,
                  backgroundImageAssetId: background.imageAssetId,
                };
                if (!theme.backgroundImageAssetId)
                  delete theme.backgroundImageAssetId;
                return { ...s, theme };
              })
            }
          />
        </Field>
        <Field label="Font">
          <Select
            value={state.settings.theme.font}
            onChange={(e) =>
              editor.editSettings((s) => ({
                ...s,
                theme: { ...s.theme, font: e.target.value as SiteFont },
              }))
            }
          >
            {SITE_FONTS.map((font) => (
              <option key={font} value={font}>
                {FONT_LABELS[font]}
              </option>
            ))}
          </Select>
        </Field>
      </FormGroup>
      <HeaderGroup
        ref={headerRef}
        settings={state.settings}
        locale={locale}
        draft={draft}
        languageCount={languages.length}
        open={groups.header}
        onToggle={toggleGroup("header")}
        editSettings={editor.editSettings}
        setNavigationLabel={(id, navigationLabel) =>
          setTexts(id, { navigationLabel })
        }
      />
      <FormGroup
        title="Sections"
        open={groups.sections}
        onToggle={toggleGroup("sections")}
        actions={
          <Button size="sm" variant="ghost" onClick={() => setTemplates(true)}>
            Templates
          </Button>
        }
      >
        <div className="pages-sections" data-section-list>
          {state.settings.sections.map((section, index) => {
            const own = state.drafts[locale]?.images?.[section.id];
            return (
              <SectionCard
                key={section.id}
                section={section}
                index={index}
                count={state.settings.sections.length}
                expanded={expanded.has(section.id)}
                outlined={dropTarget === index}
                texts={draft.texts?.[section.id] ?? {}}
                images={sectionImages(state, locale, primary, section.id)}
                inheritedFrom={
                  locale !== primary && !own
                    ? appStoreLocaleName(primary)
                    : undefined
                }
                videoError={
                  section.videoUrl?.trim() && errors.video
                    ? errors.video
                    : undefined
                }
                pageBackground={state.settings.theme.background}
                assets={assets}
                stores={stores}
                uploads={uploads}
                drag={drag}
                onExpand={(open) => expand(section.id, open)}
                onTexts={(change) => setTexts(section.id, change)}
                onImages={(images) => setImages(section.id, images)}
                onSection={(change) => setSection(section.id, change)}
                onMove={(to) => moveSection(index, to)}
                onDuplicate={() =>
                  editor.editWhole(
                    duplicateSection(
                      state.settings,
                      state.drafts as never,
                      section.id,
                    ),
                  )
                }
                onRemove={() =>
                  editor.editSettings((s) => ({
                    ...s,
                    sections: s.sections.filter((x) => x.id !== section.id),
                  }))
                }
              />
            );
          })}
        </div>
        <MenuButton
          variant="secondary"
          disabled={state.settings.sections.length >= SITE_LIMITS.sections}
          actions={() =>
            SECTION_CATALOGUE.map((kind) => ({
              label: kind.label,
              run: () => {
                const section = newSection(kind.type);
                editor.editSettings((s) => ({
                  ...s,
                  sections: [...s.sections, section],
                }));
                expand(section.id, true);
              },
            }))
          }
        >
          Add section
        </MenuButton>
      </FormGroup>
      <FormGroup
        title="SEO"
        hint="How the page shows in Google and when the link is shared."
        open={groups.seo}
        onToggle={toggleGroup("seo")}
      >
        <div className="pages-search-preview">
          <span className="pages-address">
            {(host
              ? siteAddress(host)
              : `https://your-app.${AppIdentity.domain}`
            ).replace(/^https:\/\//, "")}
          </span>
          <strong>{searchTitle}</strong>
          <span>
            {draft.meta?.description?.trim() ||
              "Add a description so people know what they will find."}
          </span>
        </div>
        <Field
          label="Title"
          hint="Shown as the blue link. Put the app name and what people search for."
          action={
            <Counter text={draft.meta?.title} limit={SITE_LIMITS.searchTitle} />
          }
        >
          <TextInput
            value={draft.meta?.title ?? ""}
            maxLength={SITE_LIMITS.searchTitle}
            onChange={(e) =>
              editor.editDraft(locale, (d) => ({
                ...d,
                meta: {
                  title: e.target.value,
                  description: d.meta?.description ?? "",
                },
              }))
            }
          />
        </Field>
        <Field
          label="Description"
          hint="Shown under the link. One or two sentences with a reason to click."
          action={
            <Counter
              text={draft.meta?.description}
              limit={SITE_LIMITS.searchDescription}
            />
          }
        >
          <TextArea
            rows={2}
            value={draft.meta?.description ?? ""}
            maxLength={SITE_LIMITS.searchDescription}
            onChange={(e) =>
              editor.editDraft(locale, (d) => ({
                ...d,
                meta: {
                  title: d.meta?.title ?? "",
                  description: e.target.value,
                },
              }))
            }
          />
        </Field>
        <Field
          label="Share image"
          hint="Shown when the link is shared in messages and social apps. Without one, it is made from your headline. Best size 1200 × 630."
        >
          <div className="pages-row">
            {shareImage && (
              <AssetThumb
                asset={assets.find((a) => a.assetId === shareImage)}
              />
            )}
            <Button
              size="sm"
              variant="secondary"
              onClick={() => setSharePicker(true)}
            >
              Share image
            </Button>
            {shareImage && (
              <Button
                size="sm"
                variant="ghost"
                onClick={() => setSeo({ shareImageAssetId: undefined })}
              >
                Remove
              </Button>
            )}
          </div>
        </Field>
        <div className="pages-row pages-switch-row">
          <span title="For pages only meant for ads or testing. Search engines leave the site out.">
            Hide from Google
          </span>
          <Switch
            label="Hide from Google"
            checked={Boolean(state.settings.seo?.hidden)}
            onChange={(hidden) => setSeo({ hidden })}
          />
        </div>
      </FormGroup>
      <FormGroup
        ref={downloadRef}
        title="Download"
        open={groups.download}
        onToggle={toggleGroup("download")}
      >
        {(["appStoreUrl", "playStoreUrl"] as const).map((key) => (
          <Field
            key={key}
            label={key === "appStoreUrl" ? "App Store" : "Google Play"}
            error={errors[key]}
          >
            <TextInput
              value={state.settings.links[key] ?? ""}
              maxLength={SITE_LIMITS.address}
              placeholder={
                editor.answer?.defaults[key] ??
                (key === "appStoreUrl"
                  ? "https://apps.apple.com/app/id0000000000"
                  : "https://play.google.com/store/apps/details?id=com.example.app")
              }
              onChange={(e) =>
                editor.editSettings((s) => ({
                  ...s,
                  links: { ...s.links, [key]: e.target.value },
                }))
              }
            />
          </Field>
        ))}
      </FormGroup>
      <FormGroup
        title="App links"
        hint="Links that open your app when it is installed, and this website when it is not."
        open={groups.appLinks}
        onToggle={toggleGroup("appLinks")}
        actions={
          <>
            <Button
              size="sm"
              variant="ghost"
              disabled={!project.folderPath || !liveHost}
              title={
                project.folderPath
                  ? undefined
                  : "Link the app's folder in the General tab first"
              }
              onClick={() => setLinkDialog("install")}
            >
              Install
            </Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => setLinkDialog("setup")}
            >
              Set up
            </Button>
          </>
        }
      >
        <AppLinkFields editor={editor} errors={errors} />
      </FormGroup>
    </div>
  );

  const preview = (
    <SitePreview
      project={project}
      state={state}
      host={host}
      token={site?.previewToken ?? null}
      defaults={editor.answer?.defaults ?? {}}
      assets={assets}
      primaryLocale={primary}
      siteLocales={languages}
      locale={locale}
      onSelect={onSelect}
    />
  );

  return (
    <div className="pages-website" ref={rootRef}>
      <Toolbar>
        <h2>Website</h2>
        <Button
          size="sm"
          variant="ghost"
          disabled={!editor.canUndo}
          onClick={editor.undo}
        >
          Undo (Ctrl+Z)
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={!editor.canRedo}
          onClick={editor.redo}
        >
          Redo (Ctrl+Shift+Z)
        </Button>
        <ViewSwitch view={view} splitLabel="Side by side" onChange={setView} />
        {languages.length > 1 && (
          <Select
            aria-label="Language"
            selectSize="sm"
            value={locale}
            onChange={(e) => setLocale(e.target.value)}
          >
            {languages.map((l) => (
              <option key={l} value={l}>
                {appStoreLocaleName(l)}
              </option>
            ))}
          </Select>
        )}
        {languages.length > 1 && (
          <Button
            size="sm"
            variant="ghost"
            disabled={!hasSomeText(state)}
            onClick={() => setTranslating(true)}
          >
            Translate
          </Button>
        )}
        <SaveStatusIndicator />
        {identity?.publicHost && (
          <>
            <span
              className={`pages-dot${site?.published ? " is-live" : ""}`}
              title={site?.published ? "Live" : "Goes live when you publish."}
            />
            <span className="pages-address">
              {siteAddress(identity.publicHost).replace(/^https:\/\//, "")}
            </span>
            <CopyButton
              text={siteAddress(identity.publicHost)}
              label="Copy URL"
            />
            <Button
              size="sm"
              variant="ghost"
              disabled={!site?.published}
              onClick={() =>
                void openExternal(siteAddress(identity.publicHost!))
              }
            >
              Open
            </Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => setAddressOpen(true)}
            >
              Change address
            </Button>
          </>
        )}
        {site?.published && site.publishedRevision !== editor.revision && (
          <span className="pages-badge">Unpublished changes</span>
        )}
        <Button
          size="sm"
          disabled={button.disabled}
          title={button.tooltip}
          onClick={onPublishButton}
        >
          {button.label}
        </Button>
      </Toolbar>
      {editor.warning && (
        <p role="alert" className="pages-warning">
          {editor.warning}
        </p>
      )}
      {banner && (
        <p role="alert" className="pages-warning">
          {banner}
        </p>
      )}
      <ViewPanes
        view={view}
        left={form}
        right={preview}
        splitKey="site-split"
      />
      {addressOpen && identity && (
        <PageAddressDialog
          projectId={project.id}
          identity={identity}
          path=""
          onClose={() => setAddressOpen(false)}
        />
      )}
      {filling && (
        <FillInDialog
          project={project}
          state={state}
          locale={locale}
          assets={assets}
          stores={stores}
          onClose={() => setFilling(false)}
          onFill={(next) => {
            editor.editWhole(next);
            setFilling(false);
          }}
        />
      )}
      {translating && (
        <TranslateDialog
          title="Translate website"
          sourceLanguageName={appStoreLocaleName(locale)}
          languages={languages
            .filter((l) => l !== locale)
            .map((code) => ({ code, name: appStoreLocaleName(code) }))}
          translate={async (targetLocales) => {
            const answer = await translate({
              projectId: project.id,
              sourceLocale: locale,
              targetLocales,
              ...translationRequest(state, locale),
            });
            editor.editWhole(
              mergeTranslations(editor.state, answer.results ?? []),
            );
            setBanner(
              untranslatedWarning(answer.failed ?? [], appStoreLocaleName),
            );
          }}
          onClose={() => setTranslating(false)}
        />
      )}
      {sharePicker && (
        <AssetPicker
          assets={assets}
          taken={new Set()}
          room={1}
          videos={false}
          onClose={() => setSharePicker(false)}
          onPick={([asset]) => {
            setSharePicker(false);
            if (asset) setSeo({ shareImageAssetId: asset.assetId });
          }}
        />
      )}
      {templates && (
        <TemplatesDialog
          onClose={() => setTemplates(false)}
          onUse={(template, withStarterText) => {
            editor.editWhole(
              applyTemplate(
                state.settings,
                state.drafts as never,
                template,
                languages,
                withStarterText,
              ),
            );
            setTemplates(false);
          }}
        />
      )}
      {linkDialog === "setup" && (
        <SetUpAppLinksDialog
          host={liveHost}
          teamId={state.settings.appLinks.appleTeamId}
          bundleId={
            state.settings.appLinks.iosBundleId?.trim() ||
            editor.answer?.defaults.iosBundleId ||
            "com.example.app"
          }
          androidPackage={
            state.settings.appLinks.androidPackage?.trim() ||
            editor.answer?.defaults.androidPackage ||
            "com.example.app"
          }
          onClose={() => setLinkDialog(null)}
        />
      )}
      {linkDialog === "install" && project.folderPath && liveHost && (
        <InstallAppLinksDialog
          root={project.folderPath}
          host={liveHost}
          onClose={() => setLinkDialog(null)}
        />
      )}
      {snapshot && (
        <PublishDialog
          projectId={project.id}
          snapshot={snapshot}
          editor={editor}
          host={host}
          primary={primary}
          languages={languages}
          assets={assets}
          saved={saved}
          hasErrors={hasErrors}
          onSnapshot={setSnapshot}
        />
      )}
    </div>
  );
}

function AppLinkFields({
  editor,
  errors,
}: {
  editor: ReturnType<typeof useSiteEditor>;
  errors: ReturnType<typeof validateSiteSettings>;
}) {
  const { state } = editor;
  return (
    <>
      <Field
        label="Apple Team ID"
        hint="The Team ID in the membership details of your Apple developer account."
        error={errors.appleTeamId}
      >
        <TextInput
          value={state.settings.appLinks.appleTeamId ?? ""}
          maxLength={10}
          placeholder="ABCDE12345"
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: {
                ...s.appLinks,
                appleTeamId: e.target.value.toUpperCase(),
              },
            }))
          }
        />
      </Field>
      <Field label="Bundle ID" error={errors.iosBundleId}>
        <TextInput
          value={state.settings.appLinks.iosBundleId ?? ""}
          placeholder={editor.answer?.defaults.iosBundleId ?? "com.example.app"}
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: { ...s.appLinks, iosBundleId: e.target.value },
            }))
          }
        />
      </Field>
      <Field label="Android package" error={errors.androidPackage}>
        <TextInput
          value={state.settings.appLinks.androidPackage ?? ""}
          placeholder={
            editor.answer?.defaults.androidPackage ?? "com.example.app"
          }
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: { ...s.appLinks, androidPackage: e.target.value },
            }))
          }
        />
      </Field>
      <Field
        label="SHA-256 fingerprints"
        hint="Play Console → Test and release → App signing. One per line."
        error={errors.androidFingerprints}
      >
        <TextArea
          rows={3}
          value={(state.settings.appLinks.androidFingerprints ?? []).join("\n")}
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: {
                ...s.appLinks,
                androidFingerprints: e.target.value.split("\n"),
              },
            }))
          }
        />
      </Field>
    </>
  );
}
