import { useState } from "react";
import { failureMessage } from "../errors/failure";
import { useFolderIcon } from "../shared/ui/ProjectIcon";
import { Button } from "../kit/Button";
import { Field } from "../kit/inputs";
import { useSaveLogo } from "../project/public";
import { uiStore, type UiProject } from "../store/uiStore";

/** Which picture the website shows as its logo, and what names it. */
export function websiteLogo(
  project: Pick<UiProject, "logoMarkUrl" | "logoUrl" | "iconUrl">,
  folderIcon: string | undefined,
): { url: string | undefined; text: string; fromFolder: boolean } {
  if (project.logoMarkUrl)
    return {
      url: project.logoMarkUrl,
      text: "Transparent logo",
      fromFolder: false,
    };
  if (project.logoUrl)
    return { url: project.logoUrl, text: "App icon", fromFolder: false };
  if (project.iconUrl)
    return { url: project.iconUrl, text: "Project icon", fromFolder: false };
  if (folderIcon)
    return {
      url: folderIcon,
      text: "App icon from the project folder",
      fromFolder: true,
    };
  return { url: undefined, text: "No logo yet", fromFolder: false };
}

export function LogoRow({ project }: { project: UiProject }) {
  const folderIcon = useFolderIcon(
    project.logoMarkUrl || project.logoUrl || project.iconUrl
      ? undefined
      : project.folderPath,
  );
  const logo = websiteLogo(project, folderIcon);
  const saver = useSaveLogo();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const openLogo = () =>
    uiStore.getState().setProjectTab(project.id, "app-icon");
  const adoptFolderIcon = async () => {
    if (!logo.url) return;
    setBusy(true);
    setError(null);
    try {
      await saver.saveAppIcon(project, logo.url);
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Field label="Logo">
      <div className="pages-row">
        {logo.url && (
          <img
            className={`pages-logo${logo.fromFolder ? " is-dimmed" : ""}`}
            src={logo.url}
            alt=""
          />
        )}
        <span>{logo.text}</span>
        {logo.fromFolder && (
          <Button
            size="sm"
            variant="secondary"
            disabled={busy}
            onClick={() => void adoptFolderIcon()}
          >
            Use as logo
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={openLogo}>
          {logo.url ? (logo.fromFolder ? "Other" : "Change") : "Create logo"}
        </Button>
      </div>
      {error && <p className="pages-warning">{error}</p>}
    </Field>
  );
}
