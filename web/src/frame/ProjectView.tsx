import { Suspense, useEffect, useLayoutEffect, useRef, useState } from "react";
import { IconButton } from "../kit/Button";
import { Tooltip } from "../kit/Tooltip";
import { selectActiveProject, useUiStore } from "../store/uiStore";
import { LoadingGate } from "../shared/ui/connection";
import { BackIcon, ChevronIcon } from "../kit/icons";
import { ProjectIcon } from "../shared/ui/ProjectIcon";
import { SECTION_PAGES, currentSection, visibleSections } from "./sections";
import { SectionErrorBoundary } from "./SectionErrorBoundary";
import { isDesktopOnly } from "../shared/design/targetGroups";
import { releaseMemoryWhenRested } from "../native/pageMemory";

function Loading() {
  return (
    <div className="fr-center">
      <LoadingGate>Loading…</LoadingGate>
    </div>
  );
}

/** Horizontal scroll state of the section bar: whether there is more at the start and at the end. */
function useFades(bar: React.RefObject<HTMLElement | null>) {
  const [fades, setFades] = useState({ start: false, end: false });
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el) return;
    const update = () =>
      setFades({ start: el.scrollLeft > 1, end: el.scrollWidth - el.clientWidth - el.scrollLeft > 1 });
    const onWheel = (e: WheelEvent) => {
      if (Math.abs(e.deltaY) > Math.abs(e.deltaX)) {
        el.scrollLeft += e.deltaY;
        e.preventDefault();
      }
    };
    update();
    el.addEventListener("scroll", update);
    el.addEventListener("wheel", onWheel, { passive: false });
    window.addEventListener("resize", update);
    return () => {
      el.removeEventListener("scroll", update);
      el.removeEventListener("wheel", onWheel);
      window.removeEventListener("resize", update);
    };
  }, [bar]);
  return fades;
}

/**
 * A chevron over a faded edge of the section bar: it shows that more sections lie that way and
 * scrolls to them on a click. The keyboard reaches every tab anyway, so it is not a tab stop.
 */
function SectionScrollCue({ show, side, bar }: { show: boolean; side: "start" | "end"; bar: React.RefObject<HTMLElement | null> }) {
  if (!show) return null;
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-hidden="true"
      className={`fr-section-cue fr-section-cue-${side} no-drag`}
      onClick={() => bar.current?.scrollBy?.({ left: (side === "end" ? 1 : -1) * bar.current.clientWidth * 0.6, behavior: "smooth" })}
    >
      <ChevronIcon size={14} />
    </button>
  );
}

/** The view "project": a header with the project and its section tabs, the chosen section below. */
export function ProjectView() {
  const project = useUiStore(selectActiveProject);
  const cloudSyncState = useUiStore((s) => s.cloudSyncState);
  const remembered = useUiStore((s) => (s.activeProjectId ? s.projectTabs[s.activeProjectId] : undefined));
  const navigate = useUiStore((s) => s.navigate);
  const setProjectTab = useUiStore((s) => s.setProjectTab);
  const bar = useRef<HTMLElement>(null);
  const fades = useFades(bar);

  useEffect(() => {
    if (!project && cloudSyncState === "ready") navigate("projects");
  }, [project, cloudSyncState, navigate]);

  const desktopOnly = isDesktopOnly(project?.targets);
  const section = currentSection(remembered, desktopOnly);

  useEffect(() => {
    bar.current?.querySelector<HTMLElement>("[aria-current=page]")?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [section]);

  // What the section left behind held is garbage now, and the engine's caches hold what it drew:
  // the page gives that memory back once the user rests.
  const shown = useRef(section);
  useEffect(() => {
    if (shown.current === section) return;
    shown.current = section;
    releaseMemoryWhenRested();
  }, [section]);

  if (!project) return <Loading />;
  const Page = SECTION_PAGES[section];
  const fadeClass = ["fr-section-bar", fades.start && "fr-fade-start", fades.end && "fr-fade-end"].filter(Boolean).join(" ");

  return (
    <div className="fr-project">
      <header className="fr-project-header">
        <div className="fr-project-title">
          <IconButton className="no-drag" label="Back to projects" tooltipSide="bottom" onClick={() => navigate("projects")}>
            <BackIcon />
          </IconButton>
          <Tooltip label={project.logoUrl ? "App icon" : "Add an app icon"} side="bottom">
            <button type="button" className="fr-project-icon-button no-drag" aria-label="App icon" onClick={() => setProjectTab(project.id, "app-icon")}>
              <ProjectIcon project={project} size={24} />
            </button>
          </Tooltip>
          <h1 className="fr-project-name fr-ellipsis" tabIndex={-1}>
            {project.name}
          </h1>
        </div>
        <div className="fr-section-wrap">
          <SectionScrollCue show={fades.start} side="start" bar={bar} />
          <nav ref={bar} className={fadeClass} aria-label="Project sections">
            {visibleSections(desktopOnly).map((s) => (
              <button
                key={s.id}
                type="button"
                className={s.id === section ? "fr-section-tab no-drag fr-active" : "fr-section-tab no-drag"}
                aria-current={s.id === section ? "page" : undefined}
                onClick={() => setProjectTab(project.id, s.id)}
              >
                {s.icon}
                <span>{s.label}</span>
              </button>
            ))}
          </nav>
          <SectionScrollCue show={fades.end} side="end" bar={bar} />
        </div>
      </header>
      <div className="fr-project-content">
        <SectionErrorBoundary key={`${project.id}:${section}`}>
          <Suspense fallback={<Loading />}>
            <Page />
          </Suspense>
        </SectionErrorBoundary>
      </div>
    </div>
  );
}
