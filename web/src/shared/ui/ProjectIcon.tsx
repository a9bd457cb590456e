import { useEffect, useState } from "react";
import { commands } from "../../native/commands";
import type { UiProject } from "../../store/uiStore";

/** The address of a project's icon: its logo, else its icon. */
export function projectIconUrl(project: Pick<UiProject, "logoUrl" | "iconUrl">): string | undefined {
  return project.logoUrl ?? project.iconUrl;
}

/** Pending answers of `find_project_icon` by folder, kept until the application closes. */
const folderIcons = new Map<string, Promise<string | null>>();

/** The app icon found in a linked folder, asked once per folder; a failed lookup is no icon. */
export function folderIcon(folderPath: string): Promise<string | null> {
  let pending = folderIcons.get(folderPath);
  if (!pending) {
    pending = commands()
      .findProjectIcon(folderPath)
      .then(
        (url) => (typeof url === "string" && url !== "" ? url : null),
        () => null,
      );
    folderIcons.set(folderPath, pending);
  }
  return pending;
}

/** Forgets every cached folder icon (tests). */
export function clearFolderIcons(): void {
  folderIcons.clear();
}

/** The folder's icon, only while it belongs to the folder asked for now. */
export function useFolderIcon(folderPath: string | undefined): string | undefined {
  const [found, setFound] = useState<{ folder: string; url: string | null } | null>(null);
  useEffect(() => {
    if (!folderPath) return;
    let live = true;
    void folderIcon(folderPath).then((url) => live && setFound({ folder: folderPath, url }));
    return () => {
      live = false;
    };
  }, [folderPath]);
  return folderPath && found?.folder === folderPath ? (found.url ?? undefined) : undefined;
}

/** A project's icon address: logo, icon, then the linked folder's app icon. */
export function useProjectIconUrl(project: Pick<UiProject, "logoUrl" | "iconUrl" | "folderPath">): string | undefined {
  const own = projectIconUrl(project);
  const fromFolder = useFolderIcon(own ? undefined : project.folderPath);
  return own ?? fromFolder;
}

/** An icon from an address and a name: the picture with rounded corners, or the name's first letter on grey. */
export function IconImage({ url, name, size, alt }: { url: string | undefined; name: string; size: number; alt?: string }) {
  const style = { width: size, height: size, borderRadius: Math.round(size * 0.22) };
  if (url) return <img className="fr-project-icon" src={url} alt={alt ?? `${name} logo`} style={style} draggable={false} />;
  return (
    <span className="fr-project-icon fr-project-icon-empty" style={{ ...style, fontSize: Math.round(size * 0.5) }} aria-hidden="true">
      {(name.trim().charAt(0) || "?").toUpperCase()}
    </span>
  );
}

function FolderProjectIcon({ folderPath, name, size, alt }: { folderPath: string; name: string; size: number; alt?: string }) {
  return <IconImage url={useFolderIcon(folderPath)} name={name} size={size} alt={alt} />;
}

export function ProjectIcon({ project, size, alt }: { project: UiProject; size: number; alt?: string }) {
  const own = projectIconUrl(project);
  if (own || !project.folderPath) return <IconImage url={own} name={project.name} size={size} alt={alt} />;
  return <FolderProjectIcon folderPath={project.folderPath} name={project.name} size={size} alt={alt} />;
}
