import { useEffect, useMemo, useRef, useState } from "react";
import { useAction, useMutation } from "../backend/hooks";
import { TranslateDialog } from "../shared/ui/TranslateDialog";
import { appStoreLocaleName } from "../shared/stores/appStoreLocales";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { Button, CopyButton } from "../kit/Button";
import { Toolbar } from "../kit/layout";
import { FailedPanel } from "../kit/panelStates";
import { Select } from "../kit/Select";
import { SaveStatusIndicator, useSaveStatus } from "../project/public";
import { AppIdentity } from "../store/identity";
import type { UiProject } from "../store/uiStore";
import { InstallAppLinksDialog, SetUpAppLinksDialog } from "./AppLinkDialogs";
import { AppLinkFields } from "./AppLinkFields";
import { focusSelection } from "./focusSelection";
import { FillInDialog } from "./FillInDialog";
import { FormGroup, MenuButton, ViewPanes, ViewSwitch, type PaneView } from "./formPieces";
import { HeaderGroup } from "./HeaderGroup";
import { PageAddressDialog } from "./PageAddressDialog";
import { PublishDialog } from "./PublishDialog";
import { SectionCard, useSectionDrag } from "./SectionCard";
import { AssetPicker, useSiteAssets } from "./SiteAssets";
import { SiteDownloadGroup } from "./SiteDownloadGroup";
import { SitePreview } from "./SitePreview";
import { SiteSeoGroup } from "./SiteSeoGroup";
import { SiteStyleGroup } from "./SiteStyleGroup";
import { TemplatesDialog } from "./TemplatesDialog";
import { moveEntry, type ProjectStores } from "./siteImages";
import {
  mergeTranslations,
  translationRequest,
  untranslatedWarning,
  type SiteTranslationResult,
} from "./siteTranslation";
import { hasSomeText, publishButtonState, sectionImages, takeSnapshot, type PublishSnapshot } from "./sitePublishing";
import { siteAddress, type SelectRequest } from "./sitePreview";
import type { DraftBody } from "./siteSaving";
import { useSiteEditor } from "./useSiteEditor";
import { useUndoShortcuts } from "./undoShortcuts";
import { useSiteUploads } from "./useSiteUploads";
import {
  SECTION_CATALOGUE,
  SITE_LIMITS,
  applyTemplate,
  duplicateSection,
  newSection,
  validateSiteSettings,
  type SectionTexts,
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

export function WebsiteEditor({
  project,
  identity,
}: {
  project: UiProject;
  identity: PageIdentity | undefined;
}) {
  const editor = useSiteEditor(project.id);
  const { assets, failure: assetsFailure } = useSiteAssets(project.id);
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

  useUndoShortcuts(editor);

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
    pendingFocus.current = () => focusSelection(rootRef.current, request);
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
      <SiteStyleGroup
        project={project}
        theme={state.settings.theme}
        assets={assets}
        editSettings={editor.editSettings}
        open={groups.style}
        onToggle={toggleGroup("style")}
      />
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
      <SiteSeoGroup
        host={host}
        title={searchTitle}
        draft={draft}
        locale={locale}
        editDraft={editor.editDraft}
        seo={state.settings.seo}
        assets={assets}
        onPickShareImage={() => setSharePicker(true)}
        setSeo={setSeo}
        open={groups.seo}
        onToggle={toggleGroup("seo")}
      />
      <SiteDownloadGroup
        ref={downloadRef}
        links={state.settings.links}
        defaults={editor.answer?.defaults}
        errors={errors}
        editSettings={editor.editSettings}
        open={groups.download}
        onToggle={toggleGroup("download")}
      />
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
      {assetsFailure && (
        <FailedPanel
          title="The project's images and videos could not load"
          message={assetsFailure.message}
          onRetry={assetsFailure.retry}
        />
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
