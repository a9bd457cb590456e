import { appKey } from "../store/identity";
import { storedBrief } from "./brief";

export type LogoMode = "icon" | "logo";
export type LogoQuality = "low" | "medium" | "high";
export type IdeaCount = 1 | 2 | 4;

export const IDEA_PRESETS: readonly { id: string; label: string; text: string }[] = [
  { id: "", label: "No preset", text: "" },
  { id: "abstract", label: "Abstract symbol", text: "An abstract geometric symbol that hints at what the app does. No letters." },
  { id: "monogram", label: "Letter monogram", text: "A monogram built from the first letter of the app name, cut from simple geometry." },
  { id: "object", label: "Single object", text: "One recognisable object from the app's subject, reduced to a clean silhouette." },
  { id: "duotone", label: "Two colours only", text: "A mark in exactly two high contrast colours that still reads at 32 pixels." },
  { id: "mascot", label: "Friendly mascot", text: "A simple mascot face the app could be nicknamed after. Bold outlines, few details." },
  { id: "premium", label: "Premium minimal", text: "One restrained shape, one accent colour, generous empty space. Quiet and expensive." },
  { id: "motion", label: "Sense of motion", text: "A mark that suggests movement or progress through arrows, arcs or a swept curve." },
  { id: "container", label: "Enclosed emblem", text: "The symbol sits inside a circle or rounded square container, perfectly centred." },
  {
    id: "wordmark",
    label: "Symbol with app name",
    text: "The symbol above, the app name written underneath in hand drawn lettering, locked up as one mark.",
  },
];

export const DRAWING_STYLES: readonly { id: string; label: string; text: string }[] = [
  { id: "custom", label: "Custom", text: "" },
  { id: "flat-vector", label: "Flat vector", text: "flat vector art, solid shapes, no gradients" },
  { id: "gradient", label: "Modern gradient", text: "smooth modern gradient fills, soft depth" },
  { id: "line", label: "Line art", text: "thin line art at one even stroke weight, no fills" },
  { id: "sketch", label: "Pencil sketch", text: "hand drawn pencil sketch with visible strokes" },
  { id: "illustrated", label: "Illustrated", text: "hand illustrated cartoon mark, friendly shapes" },
  { id: "3d", label: "3D render", text: "glossy 3d rendered object, studio lighting, soft shadow" },
  { id: "realistic", label: "Realistic", text: "photorealistic materials and lighting" },
  { id: "glass", label: "Glass", text: "translucent frosted glass with refraction and highlights" },
  { id: "clay", label: "Soft clay", text: "matte clay render, rounded edges, pastel palette" },
  { id: "paper", label: "Paper cut", text: "layered cut paper with soft edge shadows" },
  { id: "pixel", label: "Pixel art", text: "crisp pixel art on a low resolution grid" },
  { id: "retro", label: "Retro print", text: "1970s screen print, limited palette, visible grain" },
  {
    id: "ink",
    label: "Ink illustration",
    text: "bold hand inked illustration, heavy black linework and hatching, one or two spot colours, screen printed texture on off-white paper",
  },
  { id: "woodcut", label: "Woodcut", text: "carved woodcut print, thick black strokes, rough edges, single ink colour" },
  { id: "sticker", label: "Sticker", text: "die cut sticker art, thick outline, saturated colours, small drop shadow" },
  { id: "neon", label: "Neon", text: "glowing neon tube on a dark field" },
  { id: "engraved", label: "Engraved", text: "fine line engraving in the style of banknote artwork" },
];

export interface PromptProject {
  name: string;
  description?: string;
  brief?: unknown;
}

/** The prompt the image model gets: the app, its brief, the drawing style and the user's words. */
export function composeLogoPrompt(project: PromptProject, styleId: string, text: string): string {
  const parts: string[] = [`App name: ${project.name}.`];
  const brief = project.brief ? storedBrief(project.brief) : null;
  if (brief) {
    parts.push(`About the app: ${brief.summary}`);
    if (brief.features.length > 0) parts.push(`Key features: ${brief.features.slice(0, 6).join(", ")}.`);
    if (brief.audience.length > 0) parts.push(`Audience: ${brief.audience.slice(0, 4).join(", ")}.`);
    parts.push(`Tone: ${brief.tone}.`);
  } else if (project.description?.trim()) {
    parts.push(`About the app: ${project.description.trim()}`);
  }
  const style = DRAWING_STYLES.find((s) => s.id === styleId)?.text;
  if (style) parts.push(`Drawing style: ${style}.`);
  if (text.trim()) parts.push(`The user asks for: ${text.trim()}`);
  return parts.filter((p) => p !== "").join(" ");
}

export type ReferenceRole = "improve" | "style";

export interface Reference {
  id: string;
  url: string;
  blob: Blob;
  role: ReferenceRole;
}

export const MAX_STYLE_REFERENCES = 2;
const styles = (refs: readonly Reference[]) => refs.filter((r) => r.role === "style").length;
const hasImprove = (refs: readonly Reference[]) => refs.some((r) => r.role === "improve");

/** Whether "Add an image" is offered. */
export const canAddReference = (refs: readonly Reference[]) => styles(refs) < MAX_STYLE_REFERENCES || !hasImprove(refs);

/**
 * The references after adding one: it takes the given role, else "improve" when there is none yet,
 * else "style". A new improve image replaces the old one; a third style image is refused (null).
 */
export function addReference(refs: readonly Reference[], ref: Omit<Reference, "role">, role?: ReferenceRole): Reference[] | null {
  const chosen: ReferenceRole = role ?? (hasImprove(refs) ? "style" : "improve");
  if (chosen === "style") {
    if (styles(refs) >= MAX_STYLE_REFERENCES) return null;
    return [...refs, { ...ref, role: "style" }];
  }
  return [...refs.filter((r) => r.role !== "improve"), { ...ref, role: "improve" }];
}

/** The references after clicking one's role: improve becomes style, style becomes improve. Null when refused. */
export function switchRole(refs: readonly Reference[], id: string): Reference[] | null {
  const ref = refs.find((r) => r.id === id);
  if (!ref) return null;
  if (ref.role === "improve") {
    if (styles(refs) >= MAX_STYLE_REFERENCES) return null;
    return refs.map((r) => (r.id === id ? { ...r, role: "style" } : r));
  }
  return refs.map((r) => (r.id === id ? { ...r, role: "improve" } : r.role === "improve" ? { ...r, role: "style" } : r));
}

export interface LogoChoice {
  quality: LogoQuality;
  count: IdeaCount;
}

const DEFAULT_CHOICE: LogoChoice = { quality: "medium", count: 4 };

function read(key: string): string | null {
  try {
    return localStorage.getItem(appKey(key));
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(appKey(key), value);
  } catch {
    // Preferences are a convenience; a refusing storage changes nothing else.
  }
}

export const readLogoMode = (projectId: string): LogoMode => (read(`logo-mode:${projectId}`) === "logo" ? "logo" : "icon");
export const writeLogoMode = (projectId: string, mode: LogoMode) => write(`logo-mode:${projectId}`, mode);

export function readLogoChoice(projectId: string): LogoChoice {
  const raw = read(`logo-choice:${projectId}`);
  let value: unknown;
  try {
    value = raw ? JSON.parse(raw) : null;
  } catch {
    value = null;
  }
  const v = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return {
    quality: v.quality === "low" || v.quality === "medium" || v.quality === "high" ? v.quality : DEFAULT_CHOICE.quality,
    count: v.count === 1 || v.count === 2 || v.count === 4 ? v.count : DEFAULT_CHOICE.count,
  };
}

export const writeLogoChoice = (projectId: string, choice: LogoChoice) => write(`logo-choice:${projectId}`, JSON.stringify(choice));

/** The quality a final asks for: "low" is raised to "medium". */
export const refineQuality = (q: LogoQuality): LogoQuality => (q === "low" ? "medium" : q);
