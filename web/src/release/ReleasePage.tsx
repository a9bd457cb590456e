import { useCallback, useState } from "react";
import { SegmentedControl } from "../kit/controls";
import { StatusDot } from "../kit/status";
import { selectActiveProject, useUiStore, type StoreId, type UiProject } from "../store/uiStore";
import { AppleReleasePanel } from "./AppleReleasePanel";
import { PlayReleasePanel } from "./PlayReleasePanel";
import type { Badge } from "./releaseState";
import "./release.css";

/** The store a project opens on: the remembered one, else Google Play for a Play-only project. */
export function initialReleaseStore(project: UiProject, remembered: StoreId | undefined): StoreId {
  if (remembered) return remembered;
  return project.playPackageName && !project.ascAppId ? "google_play" : "apple";
}

/** The Builds section: one panel per store behind a switcher; both stay mounted, only the shown one is active. */
export function ReleasePage() {
  const project = useUiStore(selectActiveProject);
  if (!project) return <div className="rl-centred">Open a project first.</div>;
  return <ReleaseStores key={project.id} project={project} />;
}

function ReleaseStores({ project }: { project: UiProject }) {
  const remembered = useUiStore((s) => s.projectStoreTabs[project.id]);
  const setProjectStoreTab = useUiStore((s) => s.setProjectStoreTab);
  const store = initialReleaseStore(project, remembered);
  const [summaries, setSummaries] = useState<Record<StoreId, Badge | null>>({ apple: null, google_play: null });
  const onAppleSummary = useCallback((s: Badge | null) => setSummaries((all) => ({ ...all, apple: s })), []);
  const onPlaySummary = useCallback((s: Badge | null) => setSummaries((all) => ({ ...all, google_play: s })), []);

  const option = (value: StoreId, name: string) => {
    const summary = summaries[value];
    return {
      value,
      label: (
        <span className="rl-switch-option">
          {summary && <StatusDot tone={summary.tone} />}
          {name}
        </span>
      ),
      description: summary ? `${name} · ${summary.label}` : name,
    };
  };
  const switcher = (
    <div className="rl-switcher">
      <SegmentedControl ariaLabel="Store" size="sm" value={store} onChange={(s) => setProjectStoreTab(project.id, s)} options={[option("apple", "App Store"), option("google_play", "Google Play")]} />
    </div>
  );

  return (
    <div className="rl-page">
      <div className="rl-panel" hidden={store !== "apple"}>
        <AppleReleasePanel project={project} active={store === "apple"} storeSwitcher={switcher} onSummary={onAppleSummary} />
      </div>
      <div className="rl-panel" hidden={store !== "google_play"}>
        <PlayReleasePanel project={project} active={store === "google_play"} storeSwitcher={switcher} onSummary={onPlaySummary} />
      </div>
    </div>
  );
}

export default ReleasePage;
