import { lazy, Suspense, useEffect, useMemo, useRef, useState } from "react";
import { useMutation } from "../../backend/hooks";
import { ErrorNotice } from "../../errors/ErrorNotice";
import { Button } from "../../kit/Button";
import { ContextMenu, type MenuAction } from "../../kit/ContextMenu";
import { Dialog } from "../../kit/Dialog";
import { TextInput } from "../../kit/inputs";
import { Page, PageHeader } from "../../kit/layout";
import { hasNativeBridge } from "../../native/bridge";
import { invokeCommand } from "../../native/invoke";
import { uiStore, useUiStore, type UiProject } from "../../store/uiStore";
import { ConnectionNotice, LoadingGate, useConnectionStatus, useElapsed } from "../../shared/ui/connection";
import { PlusIcon, SearchIcon } from "../../shared/ui/icons";
import { QuietBoundary } from "../QuietBoundary";
import { HeardFromPrompt } from "./HeardFromPrompt";
import { DeleteProjectDialog, RenameProjectDialog } from "./ProjectDialogs";
import { ProjectCard } from "./ProjectCard";

export const SLOW_SYNC_MS = 15_000;

/** The new-project wizard, loaded when it first opens. */
const NewProjectWizard = lazy(() => import("../../project/NewProjectWizard"));

function NewProjectTile({ disabled, onClick }: { disabled?: boolean; onClick: () => void }) {
  return (
    <button type="button" className="fr-card fr-new-tile" disabled={disabled} onClick={onClick}>
      <PlusIcon size={22} />
      <span>New project</span>
    </button>
  );
}

/** The view "projects": a searchable grid of project cards. */
export function ProjectsPage() {
  const native = hasNativeBridge();
  const projects = useUiStore((s) => s.projects);
  const cloudSyncState = useUiStore((s) => s.cloudSyncState);
  const pagination = useUiStore((s) => s.cloudPagination);
  const status = useConnectionStatus();
  const updateRemote = useMutation("projects:update");
  const removeRemote = useMutation("projects:remove");

  const [query, setQuery] = useState("");
  const [menu, setMenu] = useState<{ project: UiProject; x: number; y: number } | null>(null);
  const [renaming, setRenaming] = useState<UiProject | null>(null);
  const [deleting, setDeleting] = useState<UiProject | null>(null);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState<unknown>(null);
  const [pageError, setPageError] = useState<unknown>(null);
  const [wizard, setWizardOpen] = useState(false);
  // The wizard's dialog replaces its loading dialog, so the opener is remembered here and gets
  // the focus back when the wizard closes with the focus nowhere.
  const wizardOpener = useRef<HTMLElement | null>(null);
  const setWizard = (open: boolean) => {
    if (open && document.activeElement instanceof HTMLElement) wizardOpener.current = document.activeElement;
    setWizardOpen(open);
  };
  useEffect(() => {
    if (wizard || !wizardOpener.current) return;
    const opener = wizardOpener.current;
    wizardOpener.current = null;
    const now = document.activeElement;
    if ((!now || now === document.body) && opener.isConnected) opener.focus({ preventScroll: true });
  }, [wizard]);

  const syncing = native && cloudSyncState !== "ready";
  const empty = projects.length === 0;
  const slow = useElapsed(syncing && empty, SLOW_SYNC_MS);
  const matching = useMemo(() => {
    const q = query.toLowerCase();
    return projects.filter((p) => p.name.toLowerCase().includes(q));
  }, [projects, query]);

  const rename = async (project: UiProject, name: string) => {
    setRenaming(null);
    setPageError(null);
    try {
      if (native) await updateRemote({ projectId: project.id, name });
      uiStore.getState().updateProject(project.id, { name, updatedAt: Date.now() });
    } catch (error) {
      setPageError(error);
    }
  };

  const remove = async (project: UiProject) => {
    if (deleteBusy) return;
    setDeleteBusy(true);
    setDeleteError(null);
    try {
      if (native) {
        await invokeCommand("unbind_google_ads_project", { input: { projectId: project.id } });
        await removeRemote({ projectId: project.id });
      }
      uiStore.getState().removeProject(project.id);
      setDeleting(null);
    } catch (error) {
      setDeleteError(error);
    } finally {
      setDeleteBusy(false);
    }
  };

  const menuActions = (project: UiProject): MenuAction[] => {
    const open = (tab: string) => () => uiStore.getState().setProjectTab(project.id, tab);
    return [
      { label: "Open project", run: () => uiStore.getState().openProject(project.id) },
      { label: "Store Media", run: open("screenshots") },
      { label: "Stores", run: open("stores") },
      { label: "Logo", run: open("app-icon") },
      { label: "Pages", run: open("pages") },
      { label: "Rename…", run: () => setRenaming(project), separated: true },
      {
        label: "Delete project…",
        danger: true,
        separated: true,
        run: () => {
          setDeleteError(null);
          setDeleting(project);
        },
      },
    ];
  };

  let body;
  if (syncing && empty && (slow || status !== "online")) {
    body = <ConnectionNotice className="fr-projects-notice" status={status} />;
  } else if (syncing && empty) {
    body = (
      <div className="fr-grid" aria-busy="true">
        <NewProjectTile disabled onClick={() => {}} />
        {[0, 1, 2].map((i) => (
          <div key={i} className="fr-card fr-card-placeholder" />
        ))}
      </div>
    );
  } else {
    body = (
      <div className="fr-grid">
        {empty && <NewProjectTile onClick={() => setWizard(true)} />}
        {matching.map((p) => (
          <ProjectCard
            key={p.id}
            project={p}
            menuOpen={menu?.project.id === p.id}
            onOpen={() => uiStore.getState().openProject(p.id)}
            onMenu={(at) => setMenu({ project: p, ...at })}
          />
        ))}
      </div>
    );
  }

  return (
    <Page width="wide">
      <PageHeader
        title="Projects"
        actions={
          <Button onClick={() => setWizard(true)}>
            <PlusIcon /> New project
          </Button>
        }
      />
      {pageError != null && <ErrorNotice error={pageError} onDismiss={() => setPageError(null)} />}
      <QuietBoundary name="How-did-you-find prompt">
        <HeardFromPrompt />
      </QuietBoundary>
      <label className="fr-search">
        <SearchIcon />
        <TextInput placeholder="Search" aria-label="Search" value={query} onChange={(e) => setQuery(e.target.value)} />
      </label>
      {body}
      {(pagination.canLoadMore || pagination.isLoadingMore) && (
        <div className="fr-load-more">
          <Button variant="secondary" loading={pagination.isLoadingMore} onClick={() => pagination.loadMore?.()}>
            Load more
          </Button>
        </div>
      )}
      {!syncing && !empty && matching.length === 0 && (
        <div className="fr-no-matches">
          <p>No matches</p>
          <Button variant="secondary" size="sm" onClick={() => setQuery("")}>
            Clear search
          </Button>
        </div>
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={menuActions(menu.project)} onClose={() => setMenu(null)} />}
      {renaming && (
        <RenameProjectDialog currentName={renaming.name} onCancel={() => setRenaming(null)} onSave={(name) => void rename(renaming, name)} />
      )}
      {deleting && (
        <DeleteProjectDialog
          name={deleting.name}
          busy={deleteBusy}
          error={deleteError}
          onCancel={() => !deleteBusy && setDeleting(null)}
          onConfirm={() => void remove(deleting)}
        />
      )}
      {wizard && (
        <Suspense
          fallback={
            <Dialog title="New project" onClose={() => setWizard(false)}>
              <LoadingGate>Loading…</LoadingGate>
            </Dialog>
          }
        >
          <NewProjectWizard onClose={() => setWizard(false)} />
        </Suspense>
      )}
    </Page>
  );
}
