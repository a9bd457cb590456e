// The heading of the designer's empty state for each kind of design.
import { fillText, STUDIO_TEXTS } from "../texts";
import type { WorkspaceVariant } from "./targetChoice";



export function emptyHeading(variant: WorkspaceVariant, label: string): string {
  switch (variant) {
    case "splash":
      return `No ${label.toLowerCase()} splash yet`;
    case "header":
    case "search":
      return STUDIO_TEXTS.noDesign;
    case "feature-graphic":
      return "No feature graphic yet";
    case "installer":
      return "No installer background yet";
    default:
      return fillText("No <label> screenshots yet", { label });
  }
}
