// GLSL of the background quad and of the studio's own image effects.
import { Effect } from "postprocessing";
import { Uniform } from "three";

export const BACKGROUND_VERTEX = /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = vec4(position.xy, 1.0, 1.0);
}`;

export const BACKGROUND_FRAGMENT = /* glsl */ `
uniform int mode;
uniform vec3 colorA;
uniform vec3 colorB;
uniform float scale;
uniform float phase;
uniform vec3 fogColor;
uniform float fogAmount;
varying vec2 vUv;

float hash(vec2 v) { return fract(sin(dot(v, vec2(127.1, 311.7))) * 43758.5453); }
float valueNoise(vec2 v) {
  vec2 i = floor(v);
  vec2 f = fract(v);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float gridLines(vec2 uv, float s, float edge) {
  vec2 g = abs(fract(uv * s) - 0.5);
  return 1.0 - smoothstep(edge, 0.5, max(g.x, g.y));
}

void main() {
  vec2 uv = vUv;
  vec2 p = uv - 0.5;
  float m = 0.0;
  if (mode == 0) {
    float a = phase * 6.28318530718;
    vec2 d = vec2(sin(a), cos(a));
    m = dot(p, d) / (0.5 * abs(d.x) + 0.5 * abs(d.y)) * 0.5 + 0.5;
    m += (hash(gl_FragCoord.xy) - 0.5) / 255.0;
  } else if (mode == 1) {
    m = 0.5 + 0.5 * sin(uv.x * scale + uv.y * 3.0 + phase * 6.28);
  } else if (mode == 2) {
    float n = valueNoise(uv * scale);
    m = smoothstep(0.0, 1.0, n * 0.75 + uv.y * 0.35);
  } else if (mode == 3) {
    m = 0.5 + 0.5 * sin(length(p) * scale * 6.28 + phase * 6.28);
  } else if (mode == 4) {
    m = gridLines(uv, scale, 0.46);
  } else if (mode == 5) {
    m = 0.5 + 0.5 * sin((p.x + sin(p.y * 6.0 + phase * 6.28) * 0.18) * scale * 3.0 + p.y * 5.0);
  } else if (mode == 6) {
    float a = 0.18 / (length(p - vec2(sin(phase * 6.28) * 0.18, cos(phase * 4.0) * 0.12)) + 0.08);
    float b = 0.14 / (length(p - vec2(-0.22, 0.18)) + 0.08);
    m = smoothstep(0.7, 2.2, a + b);
  } else if (mode == 7) {
    m = 0.5 + 0.5 * cos((length(p) * scale + atan(p.y, p.x) * 0.25 + phase) * 6.28);
  } else if (mode == 8) {
    float fine = gridLines(uv, scale, 0.47);
    float major = gridLines(uv, scale * 0.2, 0.44);
    m = max(0.35 * fine, major);
  } else {
    vec2 l = vec2(0.5 + (phase - 0.5) * 0.9, 1.12);
    vec2 d = uv - l;
    float angle = atan(d.x, -d.y);
    float r = length(d);
    float rays = pow(0.5 + 0.5 * sin(angle * scale * 6.0 + phase * 12.57), 3.0);
    float rays2 = pow(0.5 + 0.5 * sin(angle * scale * 13.0 + 2.1 - phase * 6.28), 2.0);
    m = clamp((0.75 * rays + 0.3 * rays2) * smoothstep(1.75, 0.05, r) + pow(smoothstep(0.85, 0.0, r), 1.5) + smoothstep(0.0, 1.0, uv.y) * 0.22, 0.0, 1.0);
  }
  vec3 color = mix(mix(colorA, colorB, clamp(m, 0.0, 1.0)), fogColor, clamp(fogAmount, 0.0, 1.0));
  gl_FragColor = vec4(color, 1.0);
}`;

export class ExposureEffect extends Effect {
  constructor(exposure: number) {
    super(
      "TalvoyExposure",
      /* glsl */ `uniform float exposure;
void mainImage(const in vec4 inputColor, const in vec2 uv, out vec4 outputColor) {
  outputColor = vec4(inputColor.rgb * exposure, inputColor.a);
}`,
      { uniforms: new Map([["exposure", new Uniform(exposure)]]) },
    );
  }
}

/** Brightness, contrast and saturation; negative values clamp so tone mapping never sees them. */
export class ColorGradeEffect extends Effect {
  constructor(brightness: number, contrast: number, saturation: number) {
    super(
      "TalvoyColorGrade",
      /* glsl */ `uniform float brightness;
uniform float contrast;
uniform float saturation;
void mainImage(const in vec4 inputColor, const in vec2 uv, out vec4 outputColor) {
  vec3 c = inputColor.rgb * (1.0 + brightness);
  c = max((c - 0.5) * (1.0 + contrast) + 0.5, 0.0);
  float L = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = max(mix(vec3(L), c, 1.0 + saturation), 0.0);
  outputColor = vec4(c, inputColor.a);
}`,
      {
        uniforms: new Map([
          ["brightness", new Uniform(brightness)],
          ["contrast", new Uniform(contrast)],
          ["saturation", new Uniform(saturation)],
        ]),
      },
    );
  }
}

/** A halftone: dots whose radius follows the luminance. */
export class DotScreenEffect extends Effect {
  constructor(angle: number, scale: number) {
    super(
      "TalvoyDotScreen",
      /* glsl */ `uniform float angle;
uniform float dotScale;
void mainImage(const in vec4 inputColor, const in vec2 uv, out vec4 outputColor) {
  vec2 px = uv * resolution;
  float s = sin(angle);
  float c = cos(angle);
  vec2 q = vec2(c * px.x - s * px.y, s * px.x + c * px.y) / (dotScale * 6.0);
  float lum = dot(min(inputColor.rgb, vec3(1.0)), vec3(0.2126, 0.7152, 0.0722));
  float radius = 0.12 + pow(lum, 0.4545) * 0.6;
  float dist = length(fract(q) - 0.5);
  float mask = 1.0 - smoothstep(radius - 0.06, radius, dist);
  outputColor = vec4(mix(inputColor.rgb * 0.3, inputColor.rgb * 1.25, mask), inputColor.a);
}`,
      {
        uniforms: new Map([
          ["angle", new Uniform(angle)],
          ["dotScale", new Uniform(scale)],
        ]),
      },
    );
  }
}
