// Checks of an animated artboard for agents: layers that leave the artboard or Apple's safe area
// while visible, texts that overlap, shaders that do not compile, and the export time estimate.
import { boxCentre, layerPlacement, textUnits, unitPose } from "../../creative/publicDocuments";
import { plainText } from "../../creative/public";
import type { Artboard, Element } from "../../shared/design/schema";
import type { Rect } from "../../shared/design/targets";

export interface MotionFinding {
  layer: string;
  issue: string;
  seconds: string;
}

export interface MotionCheck {
  ok: boolean;
  issues: MotionFinding[];
  estimate: { secondsPer4kFrame: number; exportSeconds: number };
}

const STEP = 0.25;
const MERGE_WITHIN = 0.3;
const SKIPPED_TYPES: ReadonlySet<Element["type"]> = new Set(["effect", "particles", "shader"]);

interface Bounds {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The axis-aligned bounds of a box of w × h turned by `degrees` about its centre. */
function turnedBounds(centre: { x: number; y: number }, w: number, h: number, degrees: number): Bounds {
  const r = (degrees * Math.PI) / 180;
  const hw = (Math.abs(w * Math.cos(r)) + Math.abs(h * Math.sin(r))) / 2;
  const hh = (Math.abs(w * Math.sin(r)) + Math.abs(h * Math.cos(r))) / 2;
  return { left: centre.x - hw, top: centre.y - hh, right: centre.x + hw, bottom: centre.y + hh };
}

const area = (b: Bounds) => Math.max(0, b.right - b.left) * Math.max(0, b.bottom - b.top);
const overlap = (a: Bounds, b: Bounds): Bounds => ({
  left: Math.max(a.left, b.left),
  top: Math.max(a.top, b.top),
  right: Math.min(a.right, b.right),
  bottom: Math.min(a.bottom, b.bottom),
});
const inside = (b: Bounds, box: Bounds) => b.left >= box.left && b.top >= box.top && b.right <= box.right && b.bottom <= box.bottom;
const outside = (b: Bounds, box: Bounds) => b.right <= box.left || b.left >= box.right || b.bottom <= box.top || b.top >= box.bottom;

function unitCount(layer: Element, by: "char" | "word" | "line"): number {
  const text = layer.type === "richText" ? plainText(layer) : "";
  return by === "line" ? text.split("\n").length : textUnits(text, by).count;
}

/** Opacity × reveal, and for animated text the most visible of its units. */
function visibility(layer: Element, artboard: Artboard, t: number, opacity: number, reveal: number): number {
  const text = layer.animation?.text;
  if (layer.type !== "richText" || !text) return opacity * reveal;
  const count = unitCount(layer, text.by);
  let most = 0;
  for (let i = 0; i < count; i++) most = Math.max(most, unitPose(text, i, count, t, artboard.motion?.easings).opacity);
  return opacity * reveal * most;
}

const formatSeconds = (t: number) => String(Math.round(t * 100) / 100);

/** Findings with the same layer and issue less than 0.3 s apart become one span. */
function mergeFindings(found: { layer: string; issue: string; t: number }[]): MotionFinding[] {
  const spans: { layer: string; issue: string; from: number; to: number }[] = [];
  for (const f of found) {
    const open = spans.findLast((s) => s.layer === f.layer && s.issue === f.issue);
    if (open && f.t - open.to < MERGE_WITHIN) open.to = f.t;
    else spans.push({ layer: f.layer, issue: f.issue, from: f.t, to: f.t });
  }
  return spans.map((s) => ({ layer: s.layer, issue: s.issue, seconds: s.from === s.to ? formatSeconds(s.from) : `${formatSeconds(s.from)} to ${formatSeconds(s.to)}` }));
}

function exportEstimate(artboard: Artboard, duration: number) {
  const m = (artboard.width * artboard.height) / (3840 * 2160);
  let total = 25 * m;
  for (const layer of artboard.elements) {
    if (layer.type === "particles") {
      const [low, high] = layer.lifetime ?? [3, 3];
      total += 0.01 * (layer.population ?? (layer.rate ?? 0) * (((low ?? 3) + (high ?? 3)) / 2));
    }
    if (layer.type === "shader") total += 15 * m;
    const blurred = ("blur" in layer && typeof layer.blur === "number" && layer.blur > 0) || layer.animation?.keyframes?.some((k) => (k.blur ?? 0) > 0);
    if (blurred) total += 30 * m;
    if (layer.animation?.text) total += 3;
  }
  return { secondsPer4kFrame: Math.round(total) / 1000, exportSeconds: Math.round((total * duration * 30) / 1000 + duration * 0.6) };
}

/** Samples the motion every 0.25 s and reports what a viewer would see go wrong. */
export function checkMotion(artboard: Artboard, safeArea: Rect | undefined, compileShader: (layer: Extract<Element, { type: "shader" }>) => string | undefined): MotionCheck {
  const duration = artboard.motion?.duration ?? 0;
  const board: Bounds = { left: 0, top: 0, right: artboard.width, bottom: artboard.height };
  const safe = safeArea && { left: safeArea.x, top: safeArea.y, right: safeArea.x + safeArea.width, bottom: safeArea.y + safeArea.height };
  const layers = artboard.elements.filter((e) => !e.hidden);
  const bleeds = new Set(
    layers
      .filter((e) => {
        const rest = turnedBounds(boxCentre(e.transform), e.transform.width, e.transform.height, e.transform.rotation);
        return rest.left < -1 || rest.top < -1 || rest.right > artboard.width + 1 || rest.bottom > artboard.height + 1;
      })
      .map((e) => e.id),
  );
  const found: { layer: string; issue: string; t: number }[] = [];
  for (let k = 0; k * STEP <= duration + 1e-9; k++) {
    const t = k * STEP;
    const texts: { name: string; bounds: Bounds }[] = [];
    for (const layer of layers) {
      if (SKIPPED_TYPES.has(layer.type)) continue;
      const place = layerPlacement(layer, artboard, t);
      const w = layer.transform.width * Math.abs(place.scaleX);
      const h = layer.transform.height * Math.abs(place.scaleY);
      const bounds = turnedBounds(place.centre, w, h, place.rotation);
      const seen = visibility(layer, artboard, t, place.opacity, place.reveal);
      if (seen < 0.2 || w * h >= 0.8 * area(board)) continue;
      if (outside(bounds, board)) found.push({ layer: layer.name, issue: "is off the artboard while visible", t });
      else if (!inside(bounds, board) && !bleeds.has(layer.id)) found.push({ layer: layer.name, issue: "is partly off the artboard", t });
      if (layer.type !== "richText") continue;
      if (safe && !inside(bounds, safe)) found.push({ layer: layer.name, issue: "text leaves Apple's safe area", t });
      if (seen > 0.5) texts.push({ name: layer.name, bounds });
    }
    texts.forEach((a, i) =>
      texts.slice(i + 1).forEach((b) => {
        if (area(overlap(a.bounds, b.bounds)) > 0.2 * Math.min(area(a.bounds), area(b.bounds))) found.push({ layer: `${a.name} + ${b.name}`, issue: "texts overlap", t });
      }),
    );
  }
  const issues = mergeFindings(found);
  for (const layer of artboard.elements) {
    if (layer.type !== "shader") continue;
    const error = compileShader(layer);
    if (error !== undefined) issues.push({ layer: layer.name, issue: `shader does not compile: ${error}`, seconds: "all" });
  }
  return { ok: issues.length === 0, issues, estimate: exportEstimate(artboard, duration) };
}
