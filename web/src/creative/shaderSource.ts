// Source of a shader layer's program: our header, the author's code, our main.

export type UniformValue = number | readonly number[] | string;
export type UniformType = "float" | "vec2" | "vec3" | "vec4";

export const STANDARD_INPUTS = ["iResolution", "iTime", "iFrame", "iChannel0", "iChannel1"] as const;

export function uniformType(value: UniformValue): UniformType {
  if (typeof value === "number") return "float";
  if (typeof value === "string") return "vec3";
  return (["vec2", "vec3", "vec4"] as const)[value.length - 2] ?? "vec4";
}

/** Numbers and lists as they go to the program; "#rrggbb" as red, green, blue ÷ 255. */
export function uniformNumbers(value: UniformValue): number[] {
  if (typeof value === "number") return [value];
  if (typeof value === "string") return [1, 3, 5].map((i) => parseInt(value.slice(i, i + 2), 16) / 255);
  return [...value];
}

export function reservedUniformError(uniforms: Record<string, UniformValue>): string | undefined {
  const name = Object.keys(uniforms).find((n) => (STANDARD_INPUTS as readonly string[]).includes(n));
  return name ? `Uniform ${name} is provided by Talvoy; pick another name` : undefined;
}

export function shaderHeader(uniforms: Record<string, UniformValue>): string {
  return [
    "precision highp float;",
    "uniform vec3 iResolution;",
    "uniform float iTime;",
    "uniform float iFrame;",
    "uniform sampler2D iChannel0;",
    "uniform sampler2D iChannel1;",
    ...Object.entries(uniforms).map(([name, value]) => `uniform ${uniformType(value)} ${name};`),
    "",
    "",
  ].join("\n");
}

const MAIN = `
void main() {
  vec4 color = vec4(0.0);
  mainImage(color, gl_FragCoord.xy);
  gl_FragColor = vec4(color.rgb * color.a, color.a);
}
`;

export const VERTEX_SOURCE = `attribute vec2 position;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
}
`;

export function fragmentSource(code: string, uniforms: Record<string, UniformValue>): string {
  return `${shaderHeader(uniforms)}${code}\n${MAIN}`;
}

/** Rewrites the driver's "0:<n>:" references to the author's own line numbers. */
export function authorLineLog(log: string, uniforms: Record<string, UniformValue>): string {
  const headerLines = shaderHeader(uniforms).split("\n").length - 1;
  return log.replace(/\b0:(\d+):/g, (_, n: string) => `line ${Number(n) - headerLines}:`).trim();
}

/** Stored uniforms with numbers replaced by their animated values (colours and lists stay). */
export function animatedUniforms(
  stored: Record<string, UniformValue>,
  animated: Record<string, number>,
): Record<string, UniformValue> {
  const out: Record<string, UniformValue> = {};
  for (const [name, value] of Object.entries(stored)) {
    out[name] = typeof value === "number" && animated[name] !== undefined ? animated[name] : value;
  }
  return out;
}

export function programKey(code: string, uniforms: Record<string, UniformValue>): string {
  const types = Object.entries(uniforms).map(([n, v]) => `${n}:${uniformType(v)}`);
  return `${code}\0${types.join(",")}`;
}
