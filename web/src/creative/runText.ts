// The text box of a text layer: fabric's Textbox with what the design needs on top — a
// gradient per run and line, rounded highlights per line, character shadows and
// per-character motion.
import { Textbox, type Gradient } from "fabric";
import type { NamedEasings } from "./easing";
import { textUnits, unitPose } from "./motion";
import type { Fill, LayerAnimation, TextRun } from "../shared/design/schema";

type TextAnimation = NonNullable<LayerAnimation["text"]>;
export type GradientMaker = (fill: Fill, width: number, height: number, offset: { x: number; y: number }) => string | Gradient<"linear"> | Gradient<"radial">;

/** What a text layer's characters do at one time of its animation. */
export interface TextMotion {
  animation: TextAnimation;
  t: number;
  easings?: NamedEasings | undefined;
  artboard: { width: number; height: number };
}

type CharShadow = { color: string; blur: number; offsetX: number; offsetY: number };

export class RunTextbox extends Textbox {
  /** Set while the text animates; characters are then drawn one by one. */
  textMotion: TextMotion | null = null;
  private runs: readonly TextRun[] = [];
  /** Run index by original line and code point column. */
  private runAt: number[][] = [];
  private shadows: (CharShadow | undefined)[] = [];
  private makeGradient: GradientMaker | null = null;

  /** Called once after construction, with the runs the styles were made from. */
  useRuns(runs: readonly TextRun[], shadows: (CharShadow | undefined)[], makeGradient: GradientMaker): void {
    this.runs = runs;
    this.shadows = shadows;
    this.makeGradient = makeGradient;
    this.runAt = [[]];
    runs.forEach((run, index) => {
      for (const ch of run.text) {
        if (ch === "\n") this.runAt.push([]);
        else this.runAt[this.runAt.length - 1]!.push(index);
      }
    });
    this.initDimensions();
  }

  override initDimensions(): void {
    super.initDimensions();
    if (this.makeGradient) this.gradientsPerLine();
  }

  /** Original (line, column) of a character of a laid-out line. */
  private original(line: number, column: number): { line: number; column: number } {
    const at = this._styleMap?.[line];
    return at ? { line: at.line, column: at.offset + column } : { line, column };
  }

  private runOf(line: number, column: number): number | undefined {
    const o = this.original(line, column);
    return this.runAt[o.line]?.[o.column];
  }

  private lineTop(line: number): number {
    let top = 0;
    for (let i = 0; i < line; i++) top += this.getHeightOfLine(i);
    return top;
  }

  /** Each gradient run spans, on every line, exactly its own characters and the line's height. */
  private gradientsPerLine(): void {
    for (let line = 0; line < this._textLines.length; line++) {
      const extents = new Map<number, { left: number; right: number; columns: number[] }>();
      const lineLeft = this._getLineLeftOffset(line);
      this._textLines[line]!.forEach((_, column) => {
        const index = this.runOf(line, column);
        if (index === undefined || this.runs[index]!.fill.kind === "solid") return;
        const box = this.__charBounds[line]?.[column];
        if (!box) return;
        const e = extents.get(index) ?? { left: Infinity, right: -Infinity, columns: [] };
        e.left = Math.min(e.left, lineLeft + box.left);
        e.right = Math.max(e.right, lineLeft + box.left + box.width);
        e.columns.push(column);
        extents.set(index, e);
      });
      for (const [index, e] of extents) {
        const fill = this.makeGradient!(this.runs[index]!.fill, Math.max(1, e.right - e.left), this.getHeightOfLine(line), { x: e.left, y: this.lineTop(line) });
        for (const column of e.columns) {
          const o = this.original(line, column);
          const row = (this.styles[o.line] ??= {});
          row[o.column] = { ...row[o.column], fill };
        }
      }
    }
  }

  /** Highlights: per line, a rounded rectangle widened by 0.1 of the line height on each side. */
  override _renderTextLinesBackground(ctx: CanvasRenderingContext2D): void {
    const left = this._getLeftOffset();
    let top = this._getTopOffset();
    for (let line = 0; line < this._textLines.length; top += this.getHeightOfLine(line), line++) {
      if (!this.styleHas("textBackgroundColor", line)) continue;
      const height = this.getHeightOfLine(line) / this.lineHeight;
      const lineLeft = left + this._getLineLeftOffset(line);
      let color: string | undefined;
      let start = 0;
      let end = 0;
      const flush = () => {
        if (!color) return;
        ctx.fillStyle = color;
        ctx.beginPath();
        ctx.roundRect(lineLeft + start - 0.1 * height, top, end - start + 0.2 * height, height, 0.22 * height);
        ctx.fill();
      };
      this._textLines[line]!.forEach((_, column) => {
        const box = this.__charBounds[line]![column]!;
        const here = this.getValueOfPropertyAt(line, column, "textBackgroundColor") as string | undefined;
        if (here !== color) {
          flush();
          color = here;
          start = box.left;
        }
        end = box.left + box.width;
      });
      flush();
    }
  }

  override _renderChars(method: "fillText" | "strokeText", ctx: CanvasRenderingContext2D, line: string[], left: number, top: number, lineIndex: number): void {
    if (!this.textMotion && !this.shadows.some(Boolean)) {
      super._renderChars(method, ctx, line, left, top, lineIndex);
      return;
    }
    const baseline = top - (this.getHeightOfLine(lineIndex) / this.lineHeight) * this._fontSizeFraction;
    const units = this.textMotion ? this.unitsOfLine(lineIndex) : null;
    line.forEach((ch, column) => {
      const box = this.__charBounds[lineIndex]![column]!;
      const x = left + box.left;
      ctx.save();
      if (units && this.textMotion) {
        const unit = units.unit[column]!;
        if (unit < 0) return ctx.restore();
        const m = this.textMotion;
        const pose = unitPose(m.animation, unit, units.count, m.t, m.easings);
        if (pose.opacity <= 0.001) return ctx.restore();
        const size = this.getValueOfPropertyAt(lineIndex, column, "fontSize") as number;
        const cx = x + box.width / 2;
        const cy = baseline - 0.35 * size;
        ctx.globalAlpha *= Math.min(1, pose.opacity);
        ctx.translate(cx + pose.dx * m.artboard.width, cy + pose.dy * m.artboard.height);
        ctx.rotate((pose.rotation * Math.PI) / 180);
        ctx.scale(pose.scaleX, pose.scaleY);
        ctx.translate(-cx, -cy);
      }
      this._renderChar(method, ctx, lineIndex, column, ch, x, baseline);
      ctx.restore();
    });
  }

  override _renderChar(method: "fillText" | "strokeText", ctx: CanvasRenderingContext2D, lineIndex: number, charIndex: number, ch: string, left: number, top: number): void {
    const index = this.runOf(lineIndex, charIndex);
    const shadow = index === undefined ? undefined : this.shadows[index];
    if (!shadow) {
      super._renderChar(method, ctx, lineIndex, charIndex, ch, left, top);
      return;
    }
    const m = ctx.getTransform();
    const density = Math.hypot(m.a, m.b) || 1;
    ctx.save();
    ctx.shadowColor = shadow.color;
    ctx.shadowBlur = shadow.blur * density;
    ctx.shadowOffsetX = shadow.offsetX * density;
    ctx.shadowOffsetY = shadow.offsetY * density;
    super._renderChar(method, ctx, lineIndex, charIndex, ch, left, top);
    ctx.restore();
  }

  /** Unit number of every character of a laid-out line (−1: none) and the unit count. */
  private unitsOfLine(line: number): { unit: number[]; count: number } {
    const m = this.textMotion!;
    if (m.animation.by === "line") {
      return { unit: this._textLines[line]!.map(() => line), count: this._textLines.length };
    }
    const text = this.runs.map((r) => r.text).join("");
    const all = textUnits(text, m.animation.by);
    const lineStarts: number[] = [0];
    let at = 0;
    for (const ch of text) {
      at += 1;
      if (ch === "\n") lineStarts.push(at);
    }
    return {
      unit: this._textLines[line]!.map((_, column) => {
        const o = this.original(line, column);
        return all.units[lineStarts[o.line]! + o.column] ?? -1;
      }),
      count: all.count,
    };
  }
}
