// Building blocks of the starter designs.
import type { Artboard, Background, Element, Fill, RichTextElement } from "../shared/design/schema";
import { frameOrFallback } from "./frames";

export interface BoxAt {
  x: number;
  y: number;
  width: number;
  height: number;
  rotation?: number;
  opacity?: number;
}

const transform = (b: BoxAt) => ({
  x: b.x,
  y: b.y,
  width: b.width,
  height: b.height,
  rotation: b.rotation ?? 0,
  opacity: b.opacity ?? 1,
});

export const grad = (a: string, b: string, angle: number): Fill => ({
  kind: "linear-gradient",
  angle,
  stops: [
    { offset: 0, color: a },
    { offset: 1, color: b },
  ],
});
export const solid = (color: string): Fill => ({ kind: "solid", color });

export interface TextStyle {
  color?: string;
  font?: string;
  align?: RichTextElement["align"];
  weight?: number;
  lineHeight?: number;
  letterSpacing?: number;
}

export function textBlock(id: string, name: string, text: string, box: BoxAt, size: number, style: TextStyle = {}): RichTextElement {
  return {
    id,
    name,
    type: "richText",
    transform: transform(box),
    locked: false,
    hidden: false,
    runs: [
      {
        text,
        fill: solid(style.color ?? "#ffffff"),
        fontFamily: style.font ?? "Inter",
        fontSize: size,
        fontWeight: style.weight ?? 800,
        italic: false,
        underline: false,
      },
    ],
    align: style.align ?? "left",
    lineHeight: style.lineHeight ?? 1.02,
    letterSpacing: style.letterSpacing ?? -2,
  };
}

export function headline(id: string, text: string, box: BoxAt, size: number, style: TextStyle = {}): RichTextElement {
  return textBlock(`${id}-headline`, "Headline", text, box, size, style);
}

export function featureLabel(
  id: string,
  index: number,
  at: { x: number; y: number; width: number },
  style: TextStyle & { size?: number } = {},
): RichTextElement {
  return textBlock(`${id}-label`, "Feature label", `FEATURE 0${index + 1}`, { ...at, height: 100 }, style.size ?? 36, {
    weight: 600,
    lineHeight: 1.1,
    letterSpacing: 1,
    ...style,
  });
}

export function decoration(
  id: string,
  box: BoxAt,
  fill: Fill,
  options: {
    shape?: "rectangle" | "ellipse" | "arrow";
    cornerRadius?: number;
    name?: string;
    blur?: number;
    strokeWidth?: number;
    bend?: number;
  } = {},
): Element {
  return {
    id,
    name: options.name ?? "Decoration",
    type: "shape",
    shape: options.shape ?? "rectangle",
    transform: transform(box),
    locked: false,
    hidden: false,
    fill,
    cornerRadius: options.cornerRadius ?? 0,
    ...(options.blur !== undefined ? { blur: options.blur } : {}),
    ...(options.strokeWidth !== undefined ? { strokeWidth: options.strokeWidth } : {}),
    ...(options.bend !== undefined ? { bend: options.bend } : {}),
  };
}

export function device(
  frameId: string,
  id: string,
  at: { x: number; y: number; width: number; rotation?: number; opacity?: number },
  screenshot: string | undefined,
  name?: string,
): Element {
  const frame = frameOrFallback(frameId);
  const { width: fw, height: fh } = frame.intrinsicSize;
  const defaultName = frameId === "builtin:macbook-pro-black" ? "MacBook" : "iPhone";
  return {
    id,
    name: name ?? defaultName,
    type: "deviceFrame",
    transform: transform({ ...at, height: Math.round((at.width * fh) / fw) }),
    locked: false,
    hidden: false,
    frameAssetId: frame.id,
    ...(screenshot ? { screenshotAssetId: screenshot } : {}),
    screenMask: { ...frame.screen },
  };
}

export function picture(id: string, name: string, assetId: string, box: BoxAt, fit: "contain" | "cover", cornerRadius: number): Element {
  return { id, name, type: "image", transform: transform(box), locked: false, hidden: false, assetId, fit, cornerRadius };
}

export function board(id: string, name: string, width: number, height: number, background: Background, elements: Element[]): Artboard {
  return { id, name, width, height, background, elements, revision: 0 };
}
