// The motion reference that the agent tools hand out: how designs animate, in short entries,
// with ready recipes.
import { PARTICLE_RECIPES } from "./particleRecipes";
import { SHADER_RECIPES } from "./shaderRecipes";

const SHADERS =
  "Layer type shader: {code, uniforms, textures?, stillTime?}. GLSL ES 1.00 (WebGL1), Shadertoy style: write void mainImage(out vec4 fragColor, in vec2 fragCoord); fragColor alpha is straight (not premultiplied). Provided: iResolution (vec3), iTime, iFrame, iChannel0 and iChannel1 (textures from library images). Your uniforms are declared for you from their values: number = float, [a, b] = vec2, 3 numbers = vec3, 4 = vec4, #rrggbb = vec3 colour; animate number uniforms with keyframes uniforms. Loops need constant bounds. edit_design compiles the code and returns the error log with your line numbers when it fails.";

const particleRecipe = (name: keyof typeof PARTICLE_RECIPES) => ({
  note: PARTICLE_RECIPES[name].note,
  layer: { type: "particles", ...PARTICLE_RECIPES[name].settings },
});

const shaderRecipe = (name: keyof typeof SHADER_RECIPES) => ({
  note: SHADER_RECIPES[name].note,
  layer: { type: "shader", code: SHADER_RECIPES[name].code, uniforms: SHADER_RECIPES[name].uniforms },
});

export const MOTION_REFERENCE = {
  overview:
    "An artboard animates when it has motion {duration 1-30 s, easings?, camera?}. Layers move by their animation, all relative to where they sit, so the same motion fits every device and language. Still image exports show the layout as placed (shaders at stillTime). Check a design with check_motion and look at it with preview_motion (from, to, count up to 24).",
  units:
    "dx, dy, camera x/y and paths are fractions of the artboard (0.1 = a tenth of its width or height). blur is a fraction of the shorter side, added to the layer's own still blur. Times are seconds on the artboard's clock. Particle positions, speeds and sizes are in units of the particle layer's shorter side.",
  layerAnimation: {
    enter_exit:
      "enter and exit: {preset fade|rise|drop|slide-left|slide-right|zoom|pop, at 0-60, duration 0.05-10, easing?}. Enter blends from the preset pose to rest (default easings: ease-out, bounce for drop, back for pop); exit blends to the preset pose (default ease-in).",
    loop: "loop: {preset float|sway|pulse|spin|bounce|wiggle|breathe|drift, period 0.2-30 s, amount 0-1}; repeats for the whole artboard duration.",
    keyframes:
      "keyframes (up to 100): {t, dx?, dy?, scale?, scaleX?, scaleY?, skewX?, rotation?, opacity?, blur?, brightness?, color? with colorAmount?, reveal?, shadowOpacity?, uniforms?, in?/out? bezier handles, easing?}. Each property is its own track of the keys that set it (default easing ease-in-out); colours mix in OKLab; keyframes add on top of enter, exit and loop.",
    orientToPath: "orientToPath: true turns the layer along its direction of travel between position keyframes.",
    revealFrom: "revealFrom left|right|top|bottom|center|circle: where a reveal keyframe (0-1) uncovers the layer from.",
    follow: "follow: a layer id; the layer moves, turns, scales and fades with that leader (a leader that itself follows is ignored).",
    text: "text: {by char|word|line, stagger 0-5 s, order forward|reverse|center|random, at?, enter?, keyframes? (up to 30)}; each unit starts at its place in the order × stagger + at.",
    depth: "depth 0-4 (default 1): how much the layer follows the camera; below 1 farther, above 1 nearer (zoom never more than depth 1).",
  },
  easings:
    "linear, ease-in, ease-out, ease-in-out, back, bounce, a name from the artboard's easings, {cubicBezier: [x1, y1, x2, y2]}, {spring: {stiffness, damping, mass?}} (lands exactly on the end), {steps: n} or {curve: [[t, value], ...], smooth?}.",
  camera:
    "motion.camera (up to 50 keys): {t, x?, y? (-2 to 2), zoom? (0.1-10), rotation?, easing?}; every layer moves against the camera by its depth.",
  particles:
    "Layer type effect: {effect snow|rain|sparkles|confetti|bokeh|stars|dust|bubbles, density, speed, size (0-1), color, seed} on closed formulas. Layer type particles: an emitter {shape point|line|rect|ellipse, x?, y?, width?, height?} with population or rate and bursts, lifetime, speed, direction, spread, gravity, drag, steering, wind, turbulence, wander, distance, size, colours, sprite and seed; simulated at 60 steps per second from the start, and loop: true repeats seamlessly over the artboard duration.",
  shaders: SHADERS,
  recipes: {
    snowfall: particleRecipe("snowfall"),
    fallingLeaves: particleRecipe("fallingLeaves"),
    fireflies: particleRecipe("fireflies"),
    embers: particleRecipe("embers"),
    rain: particleRecipe("rain"),
    aurora: shaderRecipe("aurora"),
    fog: shaderRecipe("fog"),
    lightRays: shaderRecipe("lightRays"),
    petBlinkAndBreathe: {
      note: "A blink on scaleY and a gentle pulse.",
      animation: {
        keyframes: [
          { t: 0, scaleY: 1 },
          { t: 4.18, scaleY: 1 },
          { t: 4.32, scaleY: 0.1 },
          { t: 4.5, scaleY: 1 },
        ],
        loop: { preset: "pulse", period: 3, amount: 0.4 },
      },
    },
    headlineByLetters: {
      note: "A headline that rises in letter by letter.",
      animation: {
        text: { by: "char", stagger: 0.04, at: 0.3, enter: { preset: "rise", duration: 0.5, easing: { cubicBezier: [0.2, 0.9, 0.2, 1.3] } } },
      },
    },
    arcWithSpring: {
      note: "A move along an arc that lands with a spring.",
      animation: {
        keyframes: [
          { t: 0.5, dx: 0, dy: 0, out: [0.05, -0.15] },
          { t: 1.4, dx: 0.2, dy: 0, in: [-0.05, -0.15], easing: { spring: { stiffness: 180, damping: 14 } } },
        ],
      },
    },
    cameraPushIn: {
      note: "A slow push-in with layers at three depths: background 0.3, phone 1, sparkles 1.4.",
      motion: {
        duration: 8,
        easings: { glide: { cubicBezier: [0.45, 0, 0.2, 1] } },
        camera: [
          { t: 0, zoom: 1, x: 0 },
          { t: 8, zoom: 1.12, x: 0.02, easing: "glide" },
        ],
      },
      depths: { background: 0.3, phone: 1, sparkles: 1.4 },
    },
  },
} as const;
