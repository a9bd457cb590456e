import { useEffect, useRef, useState } from "react";
import { useMutation, useQuery } from "../backend/hooks";
import { SidebarHeading, SidebarItem, SidebarLayout } from "../kit/layout";
import { useActiveProject, SaveStatusProvider } from "../project/public";
import { commands } from "../native/commands";
import { CompanyInfo, storedCompanyInfoMissing } from "./CompanyInfo";
import { addMissingHeader, composeHeader } from "./pageFileSync";
import { DocumentEditor } from "./DocumentEditor";
import type { PageRecord } from "./documentSaving";
import {
  PAGE_KINDS,
  PAGE_TITLES,
  rememberedView,
  rememberView,
  type PagesView,
  type PageVariable,
  type StoredPage,
} from "./pageBlanks";
import { WebsiteEditor, type PageIdentity } from "./WebsiteEditor";
import "./pages.css";

interface PagesListing extends PageIdentity {
  pages: (StoredPage & PageRecord)[];
  variables: PageVariable[];
}

/** The project's hosted pages: the website and, beside it, what is published with it. */
export default function PagesPage() {
  const project = useActiveProject();
  const listing = useQuery<PagesListing>(
    "pages:list",
    project ? { projectId: project.id } : "skip",
  );
  const site = useQuery<{ site: { published?: boolean } | null }>(
    "sites:get",
    project ? { projectId: project.id } : "skip",
  );
  const ensureIdentity = useMutation("pages:ensurePublishingIdentity");
  const [view, setView] = useState<PagesView>(() =>
    project ? rememberedView(project.id) : "site",
  );
  const asked = useRef<string | null>(null);

  useEffect(() => {
    if (project) setView(rememberedView(project.id));
  }, [project]);

  useEffect(() => {
    if (!project || !listing || (listing.slug && listing.publicHost)) return;
    if (asked.current === project.id) return;
    asked.current = project.id;
    ensureIdentity({ projectId: project.id }).catch(() => {
      asked.current = null;
    });
  }, [project, listing, ensureIdentity]);

  const folder = project?.folderPath;
  const projectName = project?.name;
  // Linked files get their header once per folder and set of links, and again on focus.
  const linkedKey = JSON.stringify([
    listing?.pages.map((p) => [p.kind, p.filePath ?? ""]),
    listing?.variables?.filter((v) => v.value.trim()).map((v) => v.name),
  ]);
  useEffect(() => {
    if (!folder || !listing || !projectName) return;
    const linked = listing.pages.filter((p) => p.filePath);
    if (linked.length === 0) return;
    const known = (listing.variables ?? [])
      .filter((v) => v.value.trim())
      .map((v) => v.name);
    const upkeep = () => {
      for (const page of linked) {
        const path = page.filePath!;
        void addMissingHeader(
          {
            read: async () => {
              const file = await commands().readProjectFile({
                root: folder,
                path,
              });
              return file.exists ? (file.content ?? "") : null;
            },
            write: async (content) => {
              await commands().writeProjectFile({
                root: folder,
                path,
                content,
              });
            },
          },
          composeHeader(PAGE_TITLES[page.kind], projectName, known),
        ).catch(() => {});
      }
    };
    upkeep();
    window.addEventListener("focus", upkeep);
    return () => window.removeEventListener("focus", upkeep);
    // The listing is read again only when its links or answered blanks change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [folder, projectName, linkedKey, Boolean(listing)]);

  if (!project) return null;
  if (!listing) return <p className="pages-loading">Loading…</p>;

  const choose = (next: PagesView) => {
    setView(next);
    rememberView(project.id, next);
  };
  const published = site?.site?.published;
  const missing = storedCompanyInfoMissing(listing.pages, listing.variables ?? []);
  const sidebar = (
    <nav aria-label="Pages">
      <SidebarItem
        active={view === "site"}
        label="Website"
        trailing={
          <span
            className={`pages-dot${published ? " is-live" : site?.site ? "" : " is-empty"}`}
            title={published ? "Published" : "Not published"}
          />
        }
        onClick={() => choose("site")}
      />
      <hr className="pages-divider" />
      <SidebarHeading>Documents</SidebarHeading>
      {PAGE_KINDS.map((kind) => {
        const page = listing.pages.find((p) => p.kind === kind);
        const empty = !page?.markdown.trim();
        return (
          <SidebarItem
            key={kind}
            active={view === kind}
            label={PAGE_TITLES[kind]}
            trailing={
              <span
                className={`pages-dot${page?.published ? " is-live" : empty ? " is-empty" : ""}`}
                title={
                  page?.published ? "Published" : empty ? "Empty" : "Draft"
                }
              />
            }
            onClick={() => choose(kind)}
          />
        );
      })}
      <hr className="pages-divider" />
      <SidebarItem
        active={view === "details"}
        label="Company info"
        trailing={
          missing > 0 ? (
            <span className="pages-missing" title="Missing">
              {missing}
            </span>
          ) : undefined
        }
        onClick={() => choose("details")}
      />
      <p className="pages-note">AI drafts, not legal advice.</p>
    </nav>
  );
  return (
    <SidebarLayout label="Pages" sidebar={sidebar}>
      {view !== "site" && view !== "details" ? (
        <DocumentEditor
          key={`${project.id}:${view}`}
          projectId={project.id}
          kind={view}
          page={listing.pages.find((p) => p.kind === view)}
          identity={listing}
          projectName={project.name}
          brief={project.brief}
          otherQuestionnaire={
            listing.pages.find((p) => p.questionnaire)?.questionnaire
          }
          folder={project.folderPath}
          primaryLocale={
            project.primaryLocale ?? project.locales?.[0] ?? "en-US"
          }
          variables={listing.variables ?? []}
          onOpenCompanyInfo={() => choose("details")}
        />
      ) : view === "details" ? (
        <CompanyInfo
          key={project.id}
          projectId={project.id}
          pages={listing.pages}
          variables={listing.variables ?? []}
        />
      ) : (
        <SaveStatusProvider key={project.id}>
          <WebsiteEditor project={project} identity={listing} />
        </SaveStatusProvider>
      )}
    </SidebarLayout>
  );
}
