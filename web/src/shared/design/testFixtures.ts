// Small builders of design documents for tests: the designer's, the agent tools' and the design rows'.
import type { Artboard, DesignDocument, Element, ElementOf, RichTextElement, TextRun } from "./schema";
import { DEFAULT_THEME } from "./schema";

export const box = { x: 10, y: 20, width: 300, height: 100, rotation: 0, opacity: 1 };

export function run(text: string, style: Partial<TextRun> = {}): TextRun {
  return {
    text,
    fill: { kind: "solid", color: "#000000" },
    fontFamily: "Inter",
    fontSize: 40,
    fontWeight: 400,
    italic: false,
    underline: false,
    ...style,
  };
}

export function textLayer(runs: TextRun[], extra: Partial<RichTextElement> = {}): RichTextElement {
  return {
    id: "t1",
    name: "Headline",
    type: "richText",
    transform: box,
    locked: false,
    hidden: false,
    runs,
    align: "center",
    lineHeight: 1.2,
    letterSpacing: 0,
    ...extra,
  };
}

export function imageLayer(id: string, assetId: string): Element {
  return {
    id,
    name: "Picture",
    type: "image",
    transform: box,
    locked: false,
    hidden: false,
    assetId,
    fit: "cover",
    cornerRadius: 0,
  };
}

/** A phone mockup whose screen is the whole frame. */
export function frameLayer(id: string, extra: Partial<ElementOf<"deviceFrame">> = {}): ElementOf<"deviceFrame"> {
  return {
    id,
    name: "Phone",
    type: "deviceFrame",
    transform: box,
    locked: false,
    hidden: false,
    frameAssetId: "builtin:iphone-frame",
    screenMask: { x: 0, y: 0, width: 1, height: 1, radius: 0 },
    ...extra,
  };
}

export function artboard(id: string, name = "Screenshot 1", elements: Element[] = []): Artboard {
  return {
    id,
    name,
    width: 1290,
    height: 2796,
    background: { kind: "solid", color: "#101827" },
    elements,
    revision: 0,
  };
}

export function design(artboards: Artboard[], extra: Partial<DesignDocument> = {}): DesignDocument {
  return {
    schemaVersion: 1,
    id: "doc",
    projectId: "p1",
    locale: "en-US",
    target: "iphone-69-portrait",
    theme: DEFAULT_THEME,
    artboards,
    shelf: { elements: [], revision: 0 },
    ...extra,
  };
}
