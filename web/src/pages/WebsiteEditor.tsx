import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useMutation, useQuery } from "../backend/hooks";
import { appStoreLocaleName } from "../creatives/appStoreLocales";
import { failureMessage } from "../errors/failure";
import { openExternal } from "../errors/openExternal";
import { Button, CopyButton } from "../kit/Button";
import { ColorField } from "../kit/ColorPicker";
import { SegmentedControl } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Section, Toolbar } from "../kit/layout";
import { Select } from "../kit/Select";
import { SplitPane } from "../kit/SplitPane";
import { SaveStatusIndicator, useSaveStatus } from "../project/saveStatus";
import { AppIdentity, appKey } from "../store/identity";
import type { UiProject } from "../store/uiStore";
import { InstallAppLinksDialog, SetUpAppLinksDialog } from "./AppLinkDialogs";
import { SitePreview } from "./SitePreview";
import { PageAddressDialog } from "./PageAddressDialog";
import { TemplatesDialog } from "./TemplatesDialog";
import {
  changeSummary,
  hasSomeText,
  publishButtonState,
  publishChecks,
  publishFailureMessage,
  snapshotIsStale,
  STALE_DRAFT_WARNING,
  takeSnapshot,
  type PublishSnapshot,
} from "./sitePublishing";
import { siteAddress, storeLinks } from "./sitePreview";
import type { DraftBody } from "./siteSaving";
import { draftsOf, useSiteEditor } from "./useSiteEditor";
import {
  FONT_LABELS,
  LAYOUT_LABELS,
  SECTION_CATALOGUE,
  SITE_FONTS,
  SITE_LIMITS,
  applyTemplate,
  duplicateSection,
  newSection,
  sectionKind,
  validateSiteSettings,
  type SectionTexts,
  type SectionType,
  type SiteFont,
  type SiteSection,
} from "./websiteModel";

type View = "split" | "edit" | "preview";

export interface PageIdentity {
  slug: string | null;
  publicHost: string | null;
  pendingPublicHost: string | null;
}

function siteLanguages(project: UiProject): string[] {
  const primary = project.primaryLocale ?? project.locales?.[0] ?? "en-US";
  return [primary, ...(project.locales ?? []).filter((l) => l !== primary)];
}

const ITEM_LABELS: Partial<Record<SectionType, [string, string, string]>> = {
  features: ["Features", "Title", "Text"],
  faq: ["Questions", "Question", "Answer"],
  comparison: ["Plans", "Plan name", "What's included, one benefit per line"],
  reviews: ["Reviews", "Name or source", "Review"],
};

function codePoints(text: string | undefined): number {
  return [...(text ?? "")].length;
}

export function WebsiteEditor({
  project,
  identity,
}: {
  project: UiProject;
  identity: PageIdentity | undefined;
}) {
  const editor = useSiteEditor(project.id);
  const { state: tracker } = useSaveStatus();
  const languages = useMemo(() => siteLanguages(project), [project]);
  const primary = languages[0]!;
  const [locale, setLocale] = useState(primary);
  const [view, setView] = useState<View>("split");
  const [snapshot, setSnapshot] = useState<PublishSnapshot | null>(null);
  const [banner, setBanner] = useState<string | null>(null);
  const [templates, setTemplates] = useState(false);
  const [addressOpen, setAddressOpen] = useState(false);
  const [linkDialog, setLinkDialog] = useState<"setup" | "install" | null>(
    null,
  );
  const unpublish = useMutation("sites:unpublish");
  const rootRef = useRef<HTMLDivElement>(null);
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
  const setTexts = (sectionId: string, change: Partial<SectionTexts>) =>
    editor.editDraft(locale, (d) => ({
      ...d,
      texts: {
        ...d.texts,
        [sectionId]: { ...d.texts?.[sectionId], ...change },
      },
    }));
  const setSection = (id: string, change: Partial<SiteSection>) =>
    editor.editSettings((s) => ({
      ...s,
      sections: s.sections.map((x) => (x.id === id ? { ...x, ...change } : x)),
    }));
  const moveSection = (index: number, by: number) =>
    editor.editSettings((s) => {
      const sections = [...s.sections];
      const [taken] = sections.splice(index, 1);
      sections.splice(
        Math.max(0, Math.min(sections.length, index + by)),
        0,
        taken!,
      );
      return { ...s, sections };
    });

  const onPublishButton = () => {
    if (button.label === "Unpublish") {
      unpublish({ projectId: project.id }).catch((error: unknown) =>
        setBanner(failureMessage(error)),
      );
    } else {
      setSnapshot(takeSnapshot(state, editor.revision));
    }
  };

  const form = (
    <div className="pages-form" onPointerDownCapture={editor.newPointerGroup}>
      <Section title="Style" collapsible>
        <Field label="Accent">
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
          <ColorField
            value={state.settings.theme.background}
            onChange={(background: string) =>
              editor.editSettings((s) => ({
                ...s,
                theme: { ...s.theme, background },
              }))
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
      </Section>
      <Section
        title="Sections"
        collapsible
        actions={
          <Button size="sm" variant="ghost" onClick={() => setTemplates(true)}>
            Templates
          </Button>
        }
      >
        {state.settings.sections.map((section, index) => {
          const texts = draft.texts?.[section.id] ?? {};
          const items = ITEM_LABELS[section.type];
          const layouts = sectionKind(section.type).layouts;
          return (
            <fieldset
              key={section.id}
              className="pages-section"
              data-section={section.id}
            >
              <legend>{sectionKind(section.type).label}</legend>
              <div className="pages-row">
                <Button
                  size="sm"
                  variant="ghost"
                  aria-label="Move up"
                  disabled={index === 0}
                  onClick={() => moveSection(index, -1)}
                >
                  ↑
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  aria-label="Move down"
                  disabled={index === state.settings.sections.length - 1}
                  onClick={() => moveSection(index, 1)}
                >
                  ↓
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={
                    state.settings.sections.length >= SITE_LIMITS.sections
                  }
                  onClick={() =>
                    editor.editWhole(
                      duplicateSection(
                        state.settings,
                        state.drafts as never,
                        section.id,
                      ),
                    )
                  }
                >
                  Duplicate
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  onClick={() =>
                    editor.editSettings((s) => ({
                      ...s,
                      sections: s.sections.filter((x) => x.id !== section.id),
                    }))
                  }
                >
                  Remove section
                </Button>
              </div>
              <Field
                label="Heading"
                hint={`${codePoints(texts.heading)}/${SITE_LIMITS.heading}`}
              >
                <TextInput
                  value={texts.heading ?? ""}
                  maxLength={SITE_LIMITS.heading}
                  placeholder={
                    section.type === "features"
                      ? "Features"
                      : section.type === "faq"
                        ? "FAQ"
                        : undefined
                  }
                  onChange={(e) =>
                    setTexts(section.id, { heading: e.target.value })
                  }
                />
              </Field>
              {section.type !== "gallery" && section.type !== "faq" && (
                <Field label="Text">
                  <TextArea
                    rows={section.type === "text" ? 6 : 2}
                    value={texts.body ?? ""}
                    maxLength={SITE_LIMITS.body}
                    onChange={(e) =>
                      setTexts(section.id, { body: e.target.value })
                    }
                  />
                </Field>
              )}
              {section.type === "video" && (
                <Field
                  label="Video link"
                  error={
                    section.videoUrl?.trim() && errors.video
                      ? errors.video
                      : undefined
                  }
                >
                  <TextInput
                    value={section.videoUrl ?? ""}
                    maxLength={SITE_LIMITS.address}
                    placeholder="YouTube or Vimeo URL"
                    onChange={(e) =>
                      setSection(section.id, { videoUrl: e.target.value })
                    }
                  />
                </Field>
              )}
              {items && (
                <ItemList
                  labels={items}
                  items={texts.items ?? []}
                  note={
                    section.type === "reviews"
                      ? "Add real reviews you have permission to share."
                      : undefined
                  }
                  onChange={(list) => setTexts(section.id, { items: list })}
                />
              )}
              {layouts.length > 0 && (
                <Field label="Layout">
                  <Select
                    value={section.layout ?? layouts[0]}
                    onChange={(e) =>
                      setSection(section.id, {
                        layout: e.target.value as SiteSection["layout"],
                      })
                    }
                  >
                    {layouts.map((layout) => (
                      <option key={layout} value={layout}>
                        {LAYOUT_LABELS[layout]}
                      </option>
                    ))}
                  </Select>
                </Field>
              )}
            </fieldset>
          );
        })}
        <Select
          aria-label="Add section"
          value=""
          disabled={state.settings.sections.length >= SITE_LIMITS.sections}
          onChange={(e) => {
            const section = newSection(e.target.value as SectionType);
            editor.editSettings((s) => ({
              ...s,
              sections: [...s.sections, section],
            }));
          }}
        >
          <option value="">Add section</option>
          {SECTION_CATALOGUE.map((kind) => (
            <option key={kind.type} value={kind.type}>
              {kind.label}
            </option>
          ))}
        </Select>
      </Section>
      <Section
        title="SEO"
        hint="How the page shows in Google and when the link is shared."
        collapsible
        defaultOpen={false}
      >
        <Field
          label="Title"
          hint={`${codePoints(draft.meta?.title)}/${SITE_LIMITS.searchTitle}`}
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
          hint={`${codePoints(draft.meta?.description)}/${SITE_LIMITS.searchDescription}`}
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
      </Section>
      <Section title="Download" collapsible defaultOpen={false}>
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
      </Section>
      <Section
        title="App links"
        hint="Links that open your app when it is installed, and this website when it is not."
        collapsible
        defaultOpen={false}
      >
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
            placeholder={
              editor.answer?.defaults.iosBundleId ?? "com.example.app"
            }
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
            value={(state.settings.appLinks.androidFingerprints ?? []).join(
              "\n",
            )}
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
      </Section>
    </div>
  );

  const preview = (
    <SitePreview
      project={project}
      state={state}
      host={host}
      token={site?.previewToken ?? null}
      defaults={editor.answer?.defaults ?? {}}
      primaryLocale={primary}
      siteLocales={languages}
      locale={locale}
      onSelect={(request) => {
        if (request.locale && languages.includes(request.locale))
          setLocale(request.locale);
        setView("split");
        const target = rootRef.current?.querySelector<HTMLElement>(
          `[data-section="${CSS.escape(request.sectionId)}"] input, [data-section="${CSS.escape(request.sectionId)}"] textarea`,
        );
        target?.scrollIntoView({ behavior: "smooth", block: "start" });
        target?.focus();
      }}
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
          Undo (⌘Z)
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={!editor.canRedo}
          onClick={editor.redo}
        >
          Redo (⇧⌘Z)
        </Button>
        <SegmentedControl<View>
          ariaLabel="View"
          size="sm"
          value={view}
          onChange={setView}
          options={[
            { value: "edit", label: "Edit" },
            { value: "split", label: "Side by side" },
            { value: "preview", label: "Preview" },
          ]}
        />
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
      {view === "split" ? (
        <SplitPane
          left={form}
          right={preview}
          storageKey={appKey("site-split")}
        />
      ) : view === "edit" ? (
        form
      ) : (
        preview
      )}
      {addressOpen && identity && (
        <PageAddressDialog
          projectId={project.id}
          identity={identity}
          path=""
          onClose={() => setAddressOpen(false)}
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
          project={project}
          snapshot={snapshot}
          editor={editor}
          host={host}
          primary={primary}
          languages={languages}
          saved={saved}
          hasErrors={hasErrors}
          onSnapshot={setSnapshot}
        />
      )}
    </div>
  );
}

function ItemList({
  labels,
  items,
  note,
  onChange,
}: {
  labels: [string, string, string];
  items: { title: string; text: string }[];
  note?: string;
  onChange: (items: { title: string; text: string }[]) => void;
}) {
  const [heading, title, text] = labels;
  const set = (
    index: number,
    change: Partial<{ title: string; text: string }>,
  ) =>
    onChange(
      items.map((item, i) => (i === index ? { ...item, ...change } : item)),
    );
  return (
    <div className="pages-items">
      <h4>{heading}</h4>
      {note && <p className="pages-note">{note}</p>}
      {items.map((item, index) => (
        <div key={index} className="pages-item">
          <TextInput
            aria-label={title}
            placeholder={title}
            value={item.title}
            maxLength={SITE_LIMITS.itemTitle}
            onChange={(e) => set(index, { title: e.target.value })}
          />
          <TextArea
            aria-label={text}
            placeholder={text}
            rows={2}
            value={item.text}
            maxLength={SITE_LIMITS.itemText}
            onChange={(e) => set(index, { text: e.target.value })}
          />
          <Button
            size="sm"
            variant="ghost"
            onClick={() => onChange(items.filter((_, i) => i !== index))}
          >
            Remove
          </Button>
        </div>
      ))}
      <Button
        size="sm"
        variant="secondary"
        disabled={items.length >= SITE_LIMITS.items}
        onClick={() => onChange([...items, { title: "", text: "" }])}
      >
        Add
      </Button>
    </div>
  );
}

function PublishDialog(props: {
  project: UiProject;
  snapshot: PublishSnapshot;
  editor: ReturnType<typeof useSiteEditor>;
  host: string | null;
  primary: string;
  languages: string[];
  saved: boolean;
  hasErrors: boolean;
  onSnapshot: (snapshot: PublishSnapshot | null) => void;
}) {
  const { snapshot, editor, host, primary, languages } = props;
  const publish = useMutation("sites:publish");
  const assets = useQuery<
    { assetId: string; kind: string; url?: string; missing?: boolean }[]
  >("assets:listEditorAssets", { projectId: props.project.id });
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const current = {
    state: editor.state,
    revision: editor.revision,
    storedRevision: editor.answer?.site?.revision ?? 0,
    saved: props.saved,
    hasErrors: props.hasErrors,
  };
  const stale = snapshotIsStale(snapshot, current);
  const published = editor.answer?.publishedContent;
  const summary = published
    ? changeSummary(
        snapshot.state,
        { settings: published.settings, drafts: draftsOf(published.locales) },
        primary,
      )
    : null;
  const checks = publishChecks(snapshot.state, {
    primaryLocale: primary,
    locales: languages,
    assets: new Map((assets ?? []).map((a) => [a.assetId, a])),
    storeLinks: storeLinks(
      snapshot.state.settings.links,
      editor.answer?.defaults ?? {},
    ),
  });

  const run = async () => {
    if (snapshotIsStale(snapshot, current)) {
      setMessage(STALE_DRAFT_WARNING);
      return;
    }
    setBusy(true);
    try {
      await publish({
        projectId: props.project.id,
        expectedRevision: snapshot.revision,
      });
      props.onSnapshot(null);
    } catch (error) {
      setMessage(publishFailureMessage(error) ?? failureMessage(error));
    } finally {
      setBusy(false);
    }
  };

  let body: ReactNode;
  if (summary === null)
    body = (
      <p>{`${snapshot.state.settings.sections.length} sections · ${Object.keys(snapshot.state.drafts).length} languages`}</p>
    );
  else
    body =
      summary.length === 0 ? (
        <p>No content changes</p>
      ) : (
        <ul>
          {summary.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      );

  return (
    <Dialog
      title="Review and publish"
      dismissable={!busy}
      onClose={() => props.onSnapshot(null)}
      footer={
        <>
          <Button
            variant="secondary"
            disabled={busy}
            onClick={() => props.onSnapshot(null)}
          >
            Cancel
          </Button>
          {stale ? (
            <Button
              onClick={() =>
                props.onSnapshot(takeSnapshot(editor.state, editor.revision))
              }
            >
              Review latest version
            </Button>
          ) : (
            <Button disabled={busy || !host} onClick={() => void run()}>
              Publish website
            </Button>
          )}
        </>
      }
    >
      <p className="pages-address">
        {host ? siteAddress(host) : "Choose a website address first."}
      </p>
      {stale && (
        <p role="alert" className="pages-warning">
          {STALE_DRAFT_WARNING}
        </p>
      )}
      <h4>
        {summary === null
          ? "Your first publication"
          : "Changes since publishing"}
      </h4>
      {body}
      {checks.length > 0 ? (
        <Section
          title={`Check before publishing (${checks.length})`}
          collapsible
        >
          <ul>
            {checks.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        </Section>
      ) : (
        <p>Ready to publish</p>
      )}
      {message && (
        <p role="alert" className="pages-warning">
          {message}
        </p>
      )}
    </Dialog>
  );
}
