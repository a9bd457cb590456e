// The five screenshot templates a store device design starts from.
import type { Artboard, DesignDocument, Element } from "../shared/design/schema";
import { randomId, type IdMaker } from "./document";
import { convertDocument } from "./retarget";
import { board, decoration, device, featureLabel, grad, headline, solid } from "./starterParts";
import { targetOrFallback, DEFAULT_TARGET_ID, type DesignTarget } from "../shared/design/targets";
import { plainText } from "./textRuns";

export type TemplateId = "midnight" | "emerald" | "violet" | "light" | "panorama";

export interface Template {
  id: TemplateId;
  name: string;
  description: string;
  accent: string;
  background: string;
  layout: "centered" | "alternating" | "duo" | "light" | "panorama";
  artboardCount: number;
}

export const TEMPLATES: readonly Template[] = [
  { id: "midnight", name: "Midnight Focus", description: "Bold centered headline with the device front and center.", accent: "#3478f6", background: "#101827", layout: "centered", artboardCount: 5 },
  { id: "emerald", name: "Emerald Flow", description: "Headline and device swap places on every screen.", accent: "#4fd18b", background: "#12251f", layout: "alternating", artboardCount: 5 },
  { id: "violet", name: "Violet Duo", description: "Tilted devices with two overlapping hero screens.", accent: "#a778ff", background: "#211a36", layout: "duo", artboardCount: 5 },
  { id: "light", name: "Daylight", description: "Light background with dark text and the device centered.", accent: "#3478f6", background: "#eef2fb", layout: "light", artboardCount: 5 },
  { id: "panorama", name: "Panorama", description: "The first two screens read as one, with a device across the seam.", accent: "#8b7bff", background: "#1c1a4a", layout: "panorama", artboardCount: 5 },
];

export function templateOrFirst(id: string | undefined): Template {
  return TEMPLATES.find((t) => t.id === id) ?? TEMPLATES[0]!;
}

export const DEFAULT_HEADLINES = [
  "Make every moment count",
  "Built around how you work",
  "See progress at a glance",
  "Designed around you",
  "Start your best work today",
];
export const EXTRA_HEADLINE = "Discover what is possible";

interface Slot {
  id: string;
  i: number;
  text: string;
  shot: (i: number) => string | undefined;
}

const PHONE = "builtin:iphone-frame";
const MAC = "builtin:macbook-pro-black";
const even = (i: number) => i % 2 === 0;
const centre = { align: "center" as const };

function panoramaBackground(i: number) {
  if (i === 0) return grad("#fde8df", "#e9e3ff", 0);
  return grad("#e9e3ff", "#dcefff", i === 1 ? 0 : 120);
}

function phoneLayers(t: TemplateId, { id, i, text, shot }: Slot): { background: Artboard["background"]; elements: Element[] } {
  const e = even(i);
  const phone = (suffix: string, at: Parameters<typeof device>[2], s = shot(i), name?: string) =>
    device(PHONE, `${id}-${suffix}`, at, s, name);
  switch (t) {
    case "midnight":
      return {
        background: grad("#0b1220", e ? "#2f5194" : "#20386b", 120),
        elements: [
          headline(id, text, { x: 90, y: 150, width: 1110, height: 340 }, 140, centre),
          phone("device", { x: 145, y: 640, width: 1000 }),
        ],
      };
    case "emerald": {
      const label = featureLabel(id, i, { x: 95, y: e ? 140 : 2180, width: 1100 }, { size: 34, align: "center", color: e ? "#34d399" : "#059669" });
      const head = headline(id, text, { x: 90, y: e ? 220 : 2260, width: 1110, height: e ? 380 : 400 }, 124, { align: "center", color: e ? "#ffffff" : "#0f231c" });
      const dev = phone("device", { x: 175, y: e ? 760 : 130, width: 940 });
      return { background: solid(e ? "#10241f" : "#ecf8f2"), elements: e ? [label, head, dev] : [dev, label, head] };
    }
    case "violet": {
      const head = headline(id, text, { x: 90, y: 150, width: 1110, height: 360 }, 130, centre);
      const devices =
        i === 0 || i === 3
          ? [
              phone("device-back", { x: 540, y: 720, width: 680, rotation: 4, opacity: 0.85 }, shot(i + 1) ?? shot(i)),
              phone("device-front", { x: 85, y: 1150, width: 680, rotation: -4 }),
            ]
          : [phone("device", { x: 195, y: 720, width: 900, rotation: e ? 3 : -3 })];
      return { background: grad(e ? "#1b1130" : "#241640", "#3b1c67", 135), elements: [head, ...devices] };
    }
    case "light":
      return {
        background: grad("#ffffff", e ? "#e9eefb" : "#eef4f1", 90),
        elements: [
          decoration(`${id}-glow`, { x: 95, y: 1050, width: 1100, height: 1100, opacity: 0.08 }, solid("#3478f6"), { shape: "ellipse" }),
          headline(id, text, { x: 90, y: 150, width: 1110, height: 340 }, 140, { align: "center", color: "#0f172a" }),
          phone("device", { x: 145, y: 660, width: 1000 }),
        ],
      };
    case "panorama":
      if (i > 1) {
        return {
          background: panoramaBackground(i),
          elements: [
            headline(id, text, { x: 90, y: 150, width: 1110, height: 340 }, 140, { align: "center", color: "#1f2544" }),
            phone("device", { x: 145, y: 640, width: 1000 }),
          ],
        };
      }
      return {
        background: panoramaBackground(i),
        elements: [
          phone("device-across", { x: i === 0 ? 1302 : 1302 - 1290 - 119, y: 514, width: 1400, rotation: 27 }, shot(0), "iPhone across screens"),
          headline(id, text, { x: 90, y: 150, width: 1110, height: 360 }, 140, { color: "#1f2544", align: i === 0 ? "left" : "right" }),
        ],
      };
  }
}

function desktopLayers(t: TemplateId, { id, i, text, shot }: Slot): { background: Artboard["background"]; elements: Element[] } {
  const e = even(i);
  const mac = (suffix: string, at: Parameters<typeof device>[2], s = shot(i), name?: string) =>
    device(MAC, `${id}-${suffix}`, at, s, name);
  const top = (size: number, color?: string) =>
    headline(id, text, { x: 240, y: 110, width: 2400, height: 170 }, size, { align: "center", ...(color ? { color } : {}) });
  switch (t) {
    case "midnight":
      return { background: grad("#0b1220", e ? "#2f5194" : "#20386b", 120), elements: [top(120), mac("device", { x: 390, y: 470, width: 2100 })] };
    case "emerald": {
      const x = e ? 180 : 1840;
      return {
        background: solid(e ? "#10241f" : "#ecf8f2"),
        elements: [
          mac("device", { x: e ? 1120 : -140, y: 330, width: 1900 }),
          featureLabel(id, i, { x, y: 640, width: 860 }, { size: 40, color: e ? "#34d399" : "#059669" }),
          headline(id, text, { x, y: 720, width: 860, height: 480 }, 104, { color: e ? "#ffffff" : "#0f231c" }),
        ],
      };
    }
    case "violet": {
      const devices =
        i === 0 || i === 3
          ? [
              mac("device-back", { x: 1240, y: 420, width: 1480, opacity: 0.85 }, shot(i + 1) ?? shot(i)),
              mac("device-front", { x: 160, y: 640, width: 1560 }),
            ]
          : [mac("device", { x: 440, y: 420, width: 2000 })];
      return { background: grad(e ? "#1b1130" : "#241640", "#3b1c67", 135), elements: [top(116), ...devices] };
    }
    case "light":
      return { background: grad("#ffffff", "#e9eefb", 90), elements: [top(120, "#0f172a"), mac("device", { x: 390, y: 470, width: 2100 })] };
    case "panorama":
      if (i > 1) {
        return { background: panoramaBackground(i), elements: [top(116, "#1f2544"), mac("device", { x: 440, y: 420, width: 2000 })] };
      }
      return {
        background: panoramaBackground(i),
        elements: [
          mac("device-across", { x: i === 0 ? 1126 : 1126 - 2880 - 119, y: 150, width: 3608 }, shot(0), "MacBook across screens"),
          headline(id, text, { x: i === 0 ? 124 : 1528, y: i === 0 ? 150 : 242, width: 1206, height: 280 }, 120, {
            color: "#1f2544",
            align: i === 0 ? "left" : "right",
          }),
        ],
      };
  }
}

export interface TemplateInput {
  projectId: string;
  locale: string;
  headlines: readonly string[];
  screenshotAssetIds: readonly string[];
  target?: string;
  artboardCount?: number;
}

const isAcross = (e: Element) => e.name.endsWith("across screens");

/** The second board's spanning device continues the first one's across the seam. */
function fixPanoramaPair(doc: DesignDocument): DesignDocument {
  const [a, b] = doc.artboards;
  const first = a?.elements.find(isAcross);
  const second = b?.elements.find(isAcross);
  if (!a || !b || !first || !second) return doc;
  const moved = { ...second, transform: { ...first.transform, x: first.transform.x - a.width - 119 } };
  const artboards = [...doc.artboards];
  artboards[1] = { ...b, elements: b.elements.map((e) => (e === second ? moved : e)) };
  return { ...doc, artboards };
}

/** Frameless targets keep the app screen (full size) and the texts. */
function simplifyForFrameless(doc: DesignDocument, target: DesignTarget): DesignDocument {
  return {
    ...doc,
    artboards: doc.artboards.map((a) => {
      const screen = a.elements.find((e) => e.type === "image");
      const texts = a.elements.filter((e) => e.type === "richText");
      const kept: Element[] = [];
      if (screen?.type === "image") {
        kept.push({
          ...screen,
          name: "App screen",
          cornerRadius: 0,
          transform: { ...screen.transform, x: 0, y: 0, width: a.width, height: a.height },
        });
      }
      kept.push(...(target.family === "watch" ? texts.slice(0, 1) : texts));
      return { ...a, elements: kept };
    }),
  };
}

export function createFromTemplate(template: Template, input: TemplateInput, createId: IdMaker = randomId): DesignDocument {
  const dest = targetOrFallback(input.target ?? DEFAULT_TARGET_ID);
  const count = Math.min(10, Math.max(1, Math.trunc(input.artboardCount ?? dest.starterArtboards)));
  const desktop = dest.family === "desktop" && Boolean(dest.defaultFrameAssetId);
  const build = targetOrFallback(desktop ? "mac-16-10" : DEFAULT_TARGET_ID);
  const shots = input.screenshotAssetIds;
  const shot = (i: number) => (shots.length ? shots[i % shots.length] || undefined : undefined);
  const artboards = Array.from({ length: count }, (_, i) => {
    const id = `${template.id}-${i}`;
    const text = input.headlines[i]?.trim() || (DEFAULT_HEADLINES[i] ?? EXTRA_HEADLINE);
    const slot = { id, i, text, shot };
    const { background, elements } = desktop ? desktopLayers(template.id, slot) : phoneLayers(template.id, slot);
    return board(id, `Screenshot ${i + 1}`, build.width, build.height, background, elements);
  });
  const doc: DesignDocument = {
    schemaVersion: 1,
    id: createId(),
    projectId: input.projectId,
    locale: input.locale,
    target: build.id,
    theme: { colors: [template.background, template.accent, "#ffffff"], headlineFont: "Inter", bodyFont: "Inter", cornerRadius: 40 },
    artboards,
    shelf: { elements: [], revision: 0 },
  };
  if (dest.id === build.id) return doc;
  const converted = fixPanoramaPair(convertDocument(doc, build, { to: dest, createId }).document);
  return dest.defaultFrameAssetId ? converted : simplifyForFrameless(converted, dest);
}

/** The screenshot of its first device frame that has one, else its largest picture's. */
export function artboardScreenshot(artboard: Artboard): string | undefined {
  for (const e of artboard.elements) if (e.type === "deviceFrame" && e.screenshotAssetId) return e.screenshotAssetId;
  let best: { area: number; id: string } | undefined;
  for (const e of artboard.elements) {
    if (e.type !== "image") continue;
    const area = e.transform.width * e.transform.height;
    if (!best || area > best.area) best = { area, id: e.assetId };
  }
  return best?.id;
}

export function reapplyTemplate(
  doc: DesignDocument,
  template: Template,
  target: string,
  createId: IdMaker = randomId,
): DesignDocument {
  const headlineOf = (a: Artboard) => {
    const layer = a.elements.find((e) => e.type === "richText" && e.name === "Headline");
    return layer?.type === "richText" ? plainText(layer) : "";
  };
  const fresh = createFromTemplate(
    template,
    {
      projectId: doc.projectId,
      locale: doc.locale,
      headlines: doc.artboards.map(headlineOf),
      screenshotAssetIds: doc.artboards.map((a) => artboardScreenshot(a) ?? ""),
      target,
      artboardCount: doc.artboards.length,
    },
    createId,
  );
  const artboards = fresh.artboards.map((a, index) => {
    const old = doc.artboards[index];
    if (!old) return a;
    const elements = a.elements.map((e) => {
      if (e.type !== "richText") return e;
      const match = old.elements.find((o) => o.type === "richText" && o.name === e.name && plainText(o).trim() !== "");
      if (match?.type !== "richText") return e;
      const [first, ...rest] = e.runs;
      const layer = { ...e, runs: [{ ...first!, text: plainText(match) }, ...rest] };
      if (match.localeText) layer.localeText = match.localeText;
      if (match.linkId !== undefined) layer.linkId = match.linkId;
      return layer;
    });
    return { ...a, id: old.id, name: old.name, revision: old.revision + 1, elements };
  });
  return { ...doc, theme: fresh.theme, artboards };
}
