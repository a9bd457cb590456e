import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { localeCollator } from "../kit/collation";
import { Tooltip } from "../kit/Tooltip";
import { useFocusKeeper } from "../kit/focusKeeper";
import { hasNativeBridge } from "../native/bridge";
import { invokeCommand } from "../native/invoke";
import { AppIdentity } from "../store/identity";
import { useUiStore, type View } from "../store/uiStore";
import { AccountMenu } from "./AccountMenu";
import { useConnectionStatus } from "../shared/ui/connection";
import { FeedbackDialog } from "./FeedbackDialog";
import { CheckIcon } from "../kit/icons";
import { ChevronUpDownIcon, CloudIcon, CloudOffIcon, GearIcon, GridIcon, PanelIcon } from "../shared/ui/icons";
import { ProjectIcon } from "../shared/ui/ProjectIcon";
import { SectionErrorBoundary } from "./SectionErrorBoundary";
import {
  CRAMPED_QUERY,
  NARROW_QUERY,
  isCollapsed,
  readPersistedCollapsed,
  toggleSidebar,
  writePersistedCollapsed,
} from "./sidebarState";
import { useMediaQuery } from "./useMediaQuery";
import { useViewHeadingFocus } from "./viewFocus";
import { displayNameOf, emailOf } from "./user";
import { McpHost } from "../mcp/McpHost";

const collator = localeCollator({ sensitivity: "base" });

interface NavEntry {
  view: View;
  label: string;
  icon: ReactNode;
}

const PROJECTS_ENTRY: NavEntry = { view: "projects", label: "Projects", icon: <GridIcon size={18} /> };
const SETTINGS_ENTRY: NavEntry = { view: "settings", label: "Settings", icon: <GearIcon size={18} /> };

export function SidebarNavItem({ entry, active, collapsed, onClick }: { entry: NavEntry; active: boolean; collapsed: boolean; onClick: () => void }) {
  return (
    <Tooltip label={entry.label} side="right" disabled={!collapsed}>
      <button
        type="button"
        className={active ? "fr-nav-item no-drag fr-active" : "fr-nav-item no-drag"}
        aria-current={active ? "page" : undefined}
        aria-label={collapsed ? entry.label : undefined}
        onClick={onClick}
      >
        {entry.icon}
        {!collapsed && <span>{entry.label}</span>}
      </button>
    </Tooltip>
  );
}

function SyncStatus({ collapsed }: { collapsed: boolean }) {
  const status = useConnectionStatus();
  const cloudSyncState = useUiStore((s) => s.cloudSyncState);
  const [label, tone, offline] = !hasNativeBridge()
    ? ["Local preview", "plum", false]
    : status === "offline"
      ? ["Offline", "red", true]
      : status === "reconnecting"
        ? ["Reconnecting…", "red", true]
        : cloudSyncState === "ready"
          ? ["Cloud synced", "green", false]
          : ["Syncing…", "amber", false];
  const icon = offline ? <CloudOffIcon size={16} /> : <CloudIcon size={16} />;
  if (collapsed) {
    return (
      <Tooltip label={label} side="right">
        <div className={`fr-sync fr-sync-badge fr-tone-${tone}`} role="status" aria-label={label}>
          {icon}
        </div>
      </Tooltip>
    );
  }
  return (
    <div className={`fr-sync fr-tone-${tone}`} role="status">
      {icon}
      <span>{label}</span>
      {label === "Cloud synced" && <CheckIcon size={14} className="fr-sync-check" />}
    </div>
  );
}

function AccountButton({ collapsed, onFeedback }: { collapsed: boolean; onFeedback: () => void }) {
  const user = useUiStore((s) => s.user);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const name = displayNameOf(user);
  const email = emailOf(user);
  const close = useMemo(
    () => (refocus: boolean) => {
      setOpen(false);
      if (refocus) button.current?.focus();
    },
    [],
  );
  return (
    <div className="fr-account no-drag">
      {open && <AccountMenu collapsed={collapsed} onClose={close} onFeedback={onFeedback} anchor={button} />}
      <Tooltip label={email || "Account"} side="right" disabled={!collapsed}>
        <button
          ref={button}
          type="button"
          className="fr-account-button"
          // Named by the words it shows, so a spoken name matches the screen; collapsed, only the
          // initial shows and the name stands in.
          aria-label={collapsed ? name || "Account" : undefined}
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={() => setOpen((o) => !o)}
        >
          <span className="fr-avatar" aria-hidden="true">{(name.charAt(0) || "U").toUpperCase()}</span>
          {!collapsed && (
            <>
              <span className="fr-account-text">
                <span className="fr-ellipsis fr-account-name">{name || "User"}</span>{" "}
                <span className="fr-ellipsis fr-account-email">{email}</span>
              </span>
              <ChevronUpDownIcon size={14} />
            </>
          )}
        </button>
      </Tooltip>
    </div>
  );
}

function ProjectList({ collapsed }: { collapsed: boolean }) {
  const projects = useUiStore((s) => s.projects);
  const activeId = useUiStore((s) => s.activeProjectId);
  const view = useUiStore((s) => s.view);
  const openProject = useUiStore((s) => s.openProject);
  const sorted = useMemo(() => [...projects].sort((a, b) => collator.compare(a.name, b.name)), [projects]);
  return (
    <nav className="fr-project-list" aria-label="Projects">
      {sorted.map((p) => {
        const current = view === "project" && p.id === activeId;
        return (
          <Tooltip key={p.id} label={p.name} side="right" disabled={!collapsed}>
            <button
              type="button"
              className={current ? "fr-project-entry no-drag fr-active" : "fr-project-entry no-drag"}
              aria-current={current ? "page" : undefined}
              aria-label={collapsed ? p.name : undefined}
              onClick={() => openProject(p.id)}
            >
              <ProjectIcon project={p} size={20} />
              {!collapsed && <span className="fr-ellipsis">{p.name}</span>}
            </button>
          </Tooltip>
        );
      })}
    </nav>
  );
}

/** The frame of every signed-in view: the sidebar on the left, the view on the right. */
export function AppLayout({ view, children }: { view: View; children?: ReactNode }) {
  useFocusKeeper();
  const [persisted, setPersisted] = useState(readPersistedCollapsed);
  const [override, setOverride] = useState(false);
  const [feedback, setFeedback] = useState(false);
  const narrow = useMediaQuery(NARROW_QUERY);
  const cramped = useMediaQuery(CRAMPED_QUERY);
  const main = useRef<HTMLElement>(null);
  const activeProjectId = useUiStore((s) => s.activeProjectId);
  const editorSection = useUiStore(
    (s) => s.view === "project" && s.activeProjectId !== null && ["screenshots", "3d-studio"].includes(s.projectTabs[s.activeProjectId] ?? ""),
  );
  const navigate = useUiStore((s) => s.navigate);
  const inputs = { persisted, editorSection, narrow, cramped, override };
  useViewHeadingFocus(main, view === "project" ? `project:${activeProjectId ?? ""}` : view);
  const collapsed = isCollapsed(inputs);

  useEffect(() => {
    if (!hasNativeBridge()) return;
    try {
      void invokeCommand("set_traffic_lights_visible", { visible: !collapsed }).catch(() => {});
    } catch {
      // The window buttons are a nicety; the sidebar works without them.
    }
  }, [collapsed]);

  const toggle = () => {
    const next = toggleSidebar(inputs);
    setOverride(next.override);
    setPersisted(next.persisted);
    if (next.write) writePersistedCollapsed(next.persisted);
  };

  return (
    <div className={collapsed ? "fr-layout fr-collapsed" : "fr-layout"} data-collapsed={collapsed}>
      <div className="fr-drag-strip drag-region" data-webview-drag-region="" />
      <Tooltip label={collapsed ? "Expand sidebar" : "Collapse sidebar"} side="right">
        <button type="button" className="fr-sidebar-toggle no-drag" aria-label={collapsed ? "Expand sidebar" : "Collapse sidebar"} onClick={toggle}>
          <PanelIcon size={16} />
        </button>
      </Tooltip>
      <aside className="fr-sidebar drag-region" aria-label="Sidebar">
        <Tooltip label={AppIdentity.name} side="right" disabled={!collapsed}>
          <button type="button" className="fr-brand no-drag" aria-label={collapsed ? AppIdentity.name : undefined} onClick={() => navigate("projects")}>
            <span className="fr-logo gpu-stable" aria-hidden="true">T</span>
            {!collapsed && <span className="fr-brand-name">{AppIdentity.name}</span>}
          </button>
        </Tooltip>
        <hr className="fr-divider" />
        <SidebarNavItem entry={PROJECTS_ENTRY} active={view === "projects"} collapsed={collapsed} onClick={() => navigate("projects")} />
        <ProjectList collapsed={collapsed} />
        <hr className="fr-divider" />
        <SidebarNavItem entry={SETTINGS_ENTRY} active={view === "settings"} collapsed={collapsed} onClick={() => navigate("settings")} />
        <SyncStatus collapsed={collapsed} />
        <AccountButton collapsed={collapsed} onFeedback={() => setFeedback(true)} />
      </aside>
      <main ref={main} className="fr-content">
        <SectionErrorBoundary key={view}>{children}</SectionErrorBoundary>
      </main>
      {feedback && <FeedbackDialog onClose={() => setFeedback(false)} />}
      {hasNativeBridge() && <McpHost />}
    </div>
  );
}
