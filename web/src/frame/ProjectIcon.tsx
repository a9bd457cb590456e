import type { UiProject } from "../store/uiStore";

/** The address of a project's icon: its logo, else its icon. */
export function projectIconUrl(project: Pick<UiProject, "logoUrl" | "iconUrl">): string | undefined {
  return project.logoUrl ?? project.iconUrl;
}

export function ProjectIcon({ project, size }: { project: UiProject; size: number }) {
  const url = projectIconUrl(project);
  const style = { width: size, height: size, borderRadius: Math.round(size * 0.22) };
  if (url) return <img className="fr-project-icon" src={url} alt="" style={style} draggable={false} />;
  return (
    <span className="fr-project-icon fr-project-icon-empty" style={{ ...style, fontSize: Math.round(size * 0.5) }} aria-hidden="true">
      {(project.name.trim().charAt(0) || "?").toUpperCase()}
    </span>
  );
}
