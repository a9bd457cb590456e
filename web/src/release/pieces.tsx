import { useEffect, useState, type ReactNode } from "react";
import { Button, IconButton } from "../kit/Button";
import { ContextMenu, type MenuAction } from "../kit/ContextMenu";
import { AlertIcon } from "../kit/icons";
import { HelpHint } from "../kit/inputs";
import { Toolbar } from "../kit/layout";
import { openExternal } from "../errors/openExternal";
import { formatSize } from "../shared/ui/versionText";
import { LoadingGate } from "../shared/ui/connection";
import { MoreIcon } from "../shared/ui/icons";
import type { LocalBuild, ReleaseIssue } from "../native/types";
import { useUiStore } from "../store/uiStore";
import type { IssueDescription } from "./describeAppleIssue";
import { ExternalIcon, RefreshIcon, UploadIcon } from "./icons";
import { localBuildLabel } from "./releaseState";
import { relativeTime } from "./relativeTime";
import { useOpenStores } from "./useOpenStores";
import "./release.css";

/** The current time, read again every `everyMs`. */
export function useNow(everyMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

/** The toolbar frame of the store views around a form-width column. */
export function ReleaseLayout({ toolbar, children }: { toolbar: ReactNode; children?: ReactNode }) {
  return (
    <div className="rl-layout">
      <Toolbar className="rl-toolbar">{toolbar}</Toolbar>
      <div className="rl-scroll">
        <div className="rl-column">{children}</div>
      </div>
    </div>
  );
}

export function ReleaseField({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  return (
    <div className="rl-field">
      <div className="rl-field-label">
        <span>{label}</span>
        {hint && <HelpHint text={hint} />}
      </div>
      {children}
    </div>
  );
}

export function ReleaseSkeleton() {
  return (
    <LoadingGate>
      <div className="rl-skeleton" role="status" aria-label="Loading">
        <div className="rl-skeleton-block" />
        <div className="rl-skeleton-block rl-skeleton-short" />
      </div>
    </LoadingGate>
  );
}

export interface HeaderMenuEntry {
  label: string;
  run: () => void;
  separated?: boolean;
  danger?: boolean;
}

/** Refresh (with the age of the shown status) and the "More" menu of a release panel. */
export function ReleaseHeaderActions({ fetchedAt, loading, onRefresh, menu }: { fetchedAt?: number | null; loading: boolean; onRefresh: () => void; menu?: HeaderMenuEntry[] }) {
  const now = useNow(60_000);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const label = fetchedAt ? `Refresh · Updated ${relativeTime(fetchedAt, now)}` : "Refresh";
  const actions: MenuAction[] = (menu ?? []).map((m) => ({ label: m.label, run: m.run, separated: m.separated, danger: m.danger }));
  return (
    <div className="rl-header-actions">
      <IconButton label={label} disabled={loading} onClick={onRefresh}>
        <RefreshIcon className={loading ? "tv-spin" : undefined} />
      </IconButton>
      {actions.length > 0 && (
        <IconButton
          label="More"
          onClick={(event) => {
            const rect = event.currentTarget.getBoundingClientRect();
            setMenuAt({ x: rect.right - 176, y: rect.bottom + 4 });
          }}
        >
          <MoreIcon />
        </IconButton>
      )}
      {menuAt && <ContextMenu x={menuAt.x} y={menuAt.y} actions={actions} onClose={() => setMenuAt(null)} />}
    </div>
  );
}

/** The problems that block a release, each with what fixes it. */
export function ReleaseIssueList({
  issues,
  describe,
  onRetry,
  busy,
}: {
  issues: ReleaseIssue[];
  describe: (issue: ReleaseIssue) => IssueDescription;
  onRetry?: (retry: unknown) => void;
  busy?: boolean;
}) {
  const openStores = useOpenStores();
  const openSettings = useUiStore((s) => s.openSettings);
  if (issues.length === 0) return null;
  return (
    <ul className="rl-issues" aria-label="Issues">
      {issues.map((issue) => {
        const d = describe(issue);
        const tip = [d.hint, issue.detail].filter(Boolean).join("\n\n");
        const fix = d.fix;
        const press = () => {
          if (!fix) return;
          if (fix.kind === "url") void openExternal(fix.url);
          else if (fix.kind === "stores") openStores();
          else if (fix.kind === "settings") openSettings();
          else onRetry?.(fix.retry);
        };
        return (
          <li key={issue.kind} className="rl-issue">
            <AlertIcon className="rl-issue-icon" />
            <span className="rl-issue-label">{d.label}</span>
            {tip && <HelpHint text={<span className="rl-pre-line">{tip}</span>} />}
            <span className="rl-issue-actions">
              {d.link && (
                <Button variant="ghost" size="sm" onClick={() => void openExternal(d.link!.url)}>
                  {d.link.label}
                </Button>
              )}
              {fix && (
                <Button variant={fix.kind === "retry" ? "primary" : "secondary"} size="sm" loading={fix.kind === "retry" && busy} onClick={press}>
                  {fix.label}
                  {fix.kind === "url" && <ExternalIcon size={12} />}
                </Button>
              )}
            </span>
          </li>
        );
      })}
    </ul>
  );
}

/** A local build the store does not have yet, offered for upload. */
export function LocalBuildRow({ build, onUpload }: { build: LocalBuild; onUpload: () => void }) {
  const now = useNow(60_000);
  const labelled = build.versionName && build.buildNumber ? ` · ${localBuildLabel(build)}` : "";
  return (
    <div className="rl-local-build">
      <UploadIcon className="rl-local-icon" />
      <span className="rl-local-text">
        <span title={build.path}>{build.fileName}</span>
        {labelled} · {formatSize(build.size)} · {relativeTime(build.modifiedAt, now)}
      </span>
      <Button variant="secondary" size="sm" onClick={onUpload}>
        Upload
      </Button>
    </div>
  );
}
