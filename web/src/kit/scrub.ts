/** Decimals of a step such as 0.01 (2) or 1 (0). */
export function decimalsOf(step: number): number {
  const text = String(step);
  if (text.includes("e-")) return Number(text.split("e-")[1]);
  const dot = text.indexOf(".");
  return dot < 0 ? 0 : text.length - dot - 1;
}

/** Rounds half away from zero to the given number of decimals. */
export function roundTo(value: number, decimals: number): number {
  const factor = 10 ** decimals;
  const scaled = Math.abs(value) * factor;
  const rounded = Math.round(Number(scaled.toPrecision(15)));
  return (Math.sign(value) * rounded) / factor || 0;
}

export interface ScrubRules {
  min?: number;
  max?: number;
  step?: number;
  precision?: number;
}

export function clampAndRound(value: number, { min = -Infinity, max = Infinity, step = 1, precision }: ScrubRules): number {
  const clamped = Math.min(max, Math.max(min, value));
  return roundTo(clamped, precision ?? decimalsOf(step));
}

/** The value after dragging `dx` pixels from `start`: Shift multiplies by 10, Alt by 0.1. */
export function scrubValue(
  start: number,
  dx: number,
  modifiers: { shift: boolean; alt: boolean },
  rules: ScrubRules & { scrubStep?: number },
): number {
  const factor = modifiers.shift ? 10 : modifiers.alt ? 0.1 : 1;
  const scrubStep = rules.scrubStep ?? rules.step ?? 1;
  return clampAndRound(start + dx * scrubStep * factor, rules);
}

/** Parses typed text ("," read as "."); null when it is not a finite number. */
export function parseTyped(text: string, rules: ScrubRules): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? clampAndRound(value, rules) : null;
}
