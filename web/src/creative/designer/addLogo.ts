// "Add logo": the project's logo (or its app icon, stored once as "App icon.png") placed on the
// artboard the way the variant lays out its brand: small at the top of an installer background,
// large above the name on a feature graphic or header.
import { randomId, type IdMaker } from "../document";
import type { Artboard, Element, ElementOf } from "../../shared/design/schema";
import type { EditorAsset } from "./panels/assetRules";
import type { WorkspaceVariant } from "./targetChoice";

export const APP_ICON_NAME = "App icon.png";
export const ICON_UNREADABLE = "Could not read the app icon";

/** The variants whose assets panel offers "Add logo". */
export const logoVariant = (variant: WorkspaceVariant) => variant === "installer" || variant === "feature-graphic" || variant === "header" || variant === "search";

/** The stored logo to use: the project's logo asset, else an image already called "App icon.png". */
export function storedLogo(assets: readonly EditorAsset[]): string | undefined {
  return (assets.find((a) => a.logo && !a.missing) ?? assets.find((a) => a.kind === "image" && a.fileName === APP_ICON_NAME && !a.missing))?.assetId;
}

/** The logo asset, storing the project icon first when there is none. */
export async function logoAsset(assets: readonly EditorAsset[], iconUrl: string | undefined, store: (icon: Blob) => Promise<string>, load: (url: string) => Promise<Blob> = fetchBlob): Promise<string> {
  const stored = storedLogo(assets);
  if (stored) return stored;
  if (!iconUrl) throw new Error(ICON_UNREADABLE);
  let icon: Blob;
  try {
    icon = await load(iconUrl);
  } catch {
    throw new Error(ICON_UNREADABLE);
  }
  return store(icon);
}

async function fetchBlob(url: string): Promise<Blob> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.blob();
}

/** Adds the logo to the artboard; the name text of a feature graphic or header moves below it. */
export function placeLogo(artboard: Artboard, variant: WorkspaceVariant, assetId: string, createId: IdMaker = randomId): { artboard: Artboard; logoId: string; select: boolean } {
  const W = artboard.width;
  const logo = (size: number, y: number, cornerRadius: number): ElementOf<"image"> => ({
    id: createId(),
    name: "Logo",
    type: "image",
    locked: false,
    hidden: false,
    assetId,
    fit: "contain",
    cornerRadius,
    transform: { x: Math.round((W - size) / 2), y, width: size, height: size, rotation: 0, opacity: 1 },
  });
  if (variant === "installer") {
    const added = logo(88, 44, 0);
    return { artboard: { ...artboard, elements: [...artboard.elements, added], revision: artboard.revision + 1 }, logoId: added.id, select: false };
  }
  const text = artboard.elements.find((e) => e.type === "richText");
  const below = text ? 36 + text.transform.height : 0;
  const top = Math.round((artboard.height - 184 - below) / 2);
  const added = logo(184, top, 40);
  const moved = (e: Element): Element =>
    e !== text || e.type !== "richText" ? e : { ...e, align: "center", transform: { ...e.transform, x: 72, y: top + 184 + 36, width: W - 144 } };
  return { artboard: { ...artboard, elements: [...artboard.elements.map(moved), added], revision: artboard.revision + 1 }, logoId: added.id, select: true };
}
