// Ready shader layers offered by the designer's motion menu as "<name> shader".
import type { UniformValue } from "./shaderSource";

export interface ShaderRecipe {
  note: string;
  code: string;
  uniforms: Record<string, UniformValue>;
}

const NOISE = `float hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
`;

const header = (uniforms: Record<string, UniformValue>) => `// uniforms: ${JSON.stringify(uniforms)}\n`;

const auroraUniforms = { uColor1: "#2ee59d", uColor2: "#7b5cff", uSpeed: 0.15, uIntensity: 1 };
const fogUniforms = { uTint: "#dfe7ef", uDensity: 0.7, uSpeed: 0.02 };
const raysUniforms = { uColor: "#fff3c4", uPivot: [0.12, -0.18], uStrength: 0.5 };

export const SHADER_RECIPES: Record<"aurora" | "fog" | "lightRays", ShaderRecipe> = {
  aurora: {
    note: "A shader layer behind everything.",
    uniforms: auroraUniforms,
    code: `${header(auroraUniforms)}${NOISE}
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.xy;
  float t = iTime * uSpeed;
  float bands = 0.0;
  for (int k = 0; k < 3; k++) {
    float i = float(k);
    float h = 0.55 + 0.12 * sin(uv.x * (3.0 + i) + t * (1.0 + 0.3 * i) + 2.0 * noise(vec2(4.0 * uv.x, t + i)));
    bands += smoothstep(0.18, 0.0, abs(uv.y - h)) * (0.6 - 0.15 * i);
  }
  vec3 color = mix(uColor1, uColor2, clamp(uv.x + 0.2 * sin(t), 0.0, 1.0));
  float alpha = clamp(bands * uIntensity, 0.0, 1.0) * smoothstep(0.0, 0.25, uv.y);
  fragColor = vec4(color, alpha);
}
`,
  },
  fog: {
    note: "Drifting fog, thicker near the ground.",
    uniforms: fogUniforms,
    code: `${header(fogUniforms)}${NOISE}
float fbm(vec2 p) {
  float value = 0.0;
  float amplitude = 0.5;
  for (int i = 0; i < 5; i++) {
    value += amplitude * noise(p);
    p *= 2.03;
    amplitude *= 0.5;
  }
  return value;
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.y;
  float t = iTime * uSpeed;
  vec2 q = vec2(fbm(2.0 * uv + vec2(t, 0.0)), fbm(2.0 * uv + vec2(5.2, 1.3) - vec2(t, 0.0)));
  float f = fbm(3.0 * uv + 1.6 * q + vec2(2.0 * t, 0.0));
  float y = 1.0 - fragCoord.y / iResolution.y;
  float ground = 0.18 + 0.82 * pow(1.0 - y, 0.8);
  float density = pow(clamp(1.3 * f - 0.25, 0.0, 1.0), 1.5) * ground * uDensity * 1.6;
  fragColor = vec4(uTint, clamp(density, 0.0, 1.0));
}
`,
  },
  lightRays: {
    note: "Light rays from one pivot that breathe.",
    uniforms: raysUniforms,
    code: `${header(raysUniforms)}
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  float aspect = iResolution.x / iResolution.y;
  vec2 p = vec2(fragCoord.x / iResolution.y, 1.0 - fragCoord.y / iResolution.y);
  vec2 pivot = vec2(uPivot.x * aspect, uPivot.y);
  vec2 d = p - pivot;
  float dist = length(d);
  float angle = atan(d.y, d.x);
  float sum = 0.0;
  for (int k = 0; k < 4; k++) {
    float i = float(k);
    float a = (angle - (0.55 + 0.16 * i)) / (0.03 + 0.06 * dist);
    float beam = exp(-3.0 * a * a);
    float scatter = 0.78 + 0.14 * sin(19.0 * a + 3.0 * dist) + 0.08 * sin(37.0 * a - 5.0 * dist);
    float breath = 0.8 + 0.12 * sin(0.11 * iTime + i) + 0.08 * sin(0.043 * iTime + 2.0 * i);
    sum += beam * scatter * breath;
  }
  sum *= smoothstep(0.0, 0.15, dist) * smoothstep(1.4, 0.3, dist);
  fragColor = vec4(uColor, clamp(sum * uStrength, 0.0, 1.0));
}
`,
  },
};
