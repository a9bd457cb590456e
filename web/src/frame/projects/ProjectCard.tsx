import { useRef } from "react";
import { IconButton } from "../../kit/Button";
import { Tooltip } from "../../kit/Tooltip";
import type { UiProject } from "../../store/uiStore";
import { AppleIcon } from "../../kit/icons";
import { AndroidIcon, DesktopIcon, MoreIcon } from "../../shared/ui/icons";
import { ProjectIcon, projectIconUrl } from "../../shared/ui/ProjectIcon";
import { isDesktopOnly, mockupFrameFor, platformLabels } from "../../shared/design/targetGroups";
import { ProjectMockup } from "./ProjectMockup";

const PLATFORM_ICONS = { Apple: <AppleIcon size={12} />, Android: <AndroidIcon size={12} />, Desktop: <DesktopIcon size={12} /> };

export function localeCount(n: number): string {
  return `${n} locale${n === 1 ? "" : "s"}`;
}

export function ProjectCard({
  project,
  onOpen,
  menuOpen,
  onMenu,
}: {
  project: UiProject;
  onOpen: () => void;
  menuOpen: boolean;
  onMenu: (at: { x: number; y: number }) => void;
}) {
  const more = useRef<HTMLButtonElement>(null);
  const draft = project.status !== "synced" && !isDesktopOnly(project.targets);
  return (
    <div className={menuOpen ? "fr-card fr-menu-open" : "fr-card"}>
      <button
        type="button"
        className="fr-card-main"
        onClick={onOpen}
        onContextMenu={(e) => {
          e.preventDefault();
          onMenu({ x: e.clientX, y: e.clientY });
        }}
      >
        <div className="fr-card-mockup">
          <ProjectMockup frame={mockupFrameFor(project.targets)} thumbnailUrl={project.thumbnailUrl} iconUrl={projectIconUrl(project)} />
          <div className="fr-card-blur" aria-hidden="true">
            <span /><span /><span /><span />
          </div>
        </div>
        <div className="fr-card-info">
          <ProjectIcon project={project} size={28} />
          <span className="fr-card-name fr-ellipsis">{project.name}</span>
          <span className="fr-card-meta">
            {platformLabels(project.targets).map((label) => (
              <Tooltip key={label} label={label}>
                <span className="fr-platform" aria-label={label}>
                  {PLATFORM_ICONS[label]}
                </span>
              </Tooltip>
            ))}
            <span>{localeCount(project.locales?.length ?? 0)}</span>
            {draft && <span className="u-text-amber">Draft</span>}
          </span>
        </div>
      </button>
      <IconButton
        ref={more}
        className="fr-card-more"
        label="More"
        aria-label={`More for ${project.name}`}
        size="xs"
        onClick={() => {
          const box = more.current?.getBoundingClientRect();
          onMenu({ x: box?.left ?? 0, y: (box?.bottom ?? 0) + 4 });
        }}
      >
        <MoreIcon />
      </IconButton>
    </div>
  );
}
