// The post-processing chain: the scene pass, the document's image effects, exposure, tone
// mapping and anti-aliasing, one pass each; rebuilt when the document's effects change.
import {
  BloomEffect,
  ChromaticAberrationEffect,
  DepthOfFieldEffect,
  EffectComposer,
  EffectPass,
  GlitchEffect,
  GlitchMode,
  NoiseEffect,
  BlendFunction,
  PixelationEffect,
  RenderPass,
  ScanlineEffect,
  SepiaEffect,
  SMAAEffect,
  TiltShiftEffect,
  ToneMappingEffect,
  ToneMappingMode,
  VignetteEffect,
  type Effect,
} from "postprocessing";
import { HalfFloatType, Vector2, type Camera, type Scene, type WebGLRenderer } from "three";
import type { SceneDocument, SceneEffect } from "../sceneDocument";
import { ColorGradeEffect, DotScreenEffect, ExposureEffect } from "./shaders";

export class PostEffects {
  private composer: EffectComposer;
  private key = "";
  private readonly size = new Vector2();

  constructor(private readonly renderer: WebGLRenderer) {
    this.composer = new EffectComposer(renderer, { frameBufferType: HalfFloatType });
  }

  /** The chain is built again before the next frame. */
  invalidate() {
    this.key = "";
  }

  /** The buffers are sized again before the next frame. */
  resize() {
    this.size.set(0, 0);
  }

  /** Draws a frame of `size` (CSS pixels) through the chain the document asks for. */
  render(doc: SceneDocument, scene: Scene, camera: Camera, overlay: boolean, size: Vector2) {
    this.build(doc, scene, camera, overlay);
    const drawing = this.renderer.getDrawingBufferSize(new Vector2());
    if (!drawing.equals(this.size)) {
      this.size.copy(drawing);
      this.composer.setSize(size.x, size.y, false);
    }
    this.composer.render();
  }

  dispose() {
    this.composer.dispose();
  }

  private build(doc: SceneDocument, scene: Scene, camera: Camera, overlay: boolean) {
    const key = JSON.stringify([doc.effects, doc.render, doc.background.type, overlay]);
    if (key === this.key) return;
    this.key = key;
    this.composer.dispose();
    const multisampling = doc.render.antialiasing === "msaa+smaa" ? Math.min(4, this.renderer.capabilities.maxSamples) : 0;
    this.composer = new EffectComposer(this.renderer, { frameBufferType: HalfFloatType, multisampling });
    this.size.set(0, 0);
    this.composer.addPass(new RenderPass(scene, camera));
    // The screen overlay keeps the picture's exposure, tone mapping and anti-aliasing, so its
    // screens match the render's; the image effects would paint beyond the screens.
    const effects: Effect[] = overlay ? [] : doc.effects.filter((e) => e.enabled).map((e) => effect(e, camera));
    if (doc.render.exposure !== 1) effects.push(new ExposureEffect(doc.render.exposure));
    const mode = toneMappingMode(doc.render.toneMapping);
    if (mode !== null) effects.push(new ToneMappingEffect({ mode }));
    if (doc.render.antialiasing !== "off") effects.push(new SMAAEffect());
    // One pass per effect: blurs and convolutions cannot share a pass.
    for (const e of effects) this.composer.addPass(new EffectPass(camera, e));
  }
}

function effect(e: SceneEffect, camera: Camera): Effect {
  switch (e.type) {
    case "bloom":
      return new BloomEffect({ intensity: e.intensity, luminanceThreshold: e.threshold, luminanceSmoothing: e.smoothing, mipmapBlur: true, radius: e.radius });
    case "depth-of-field":
      return new DepthOfFieldEffect(camera, { focusDistance: e.focusDistance, focalLength: e.focalLength, bokehScale: e.bokehScale });
    case "vignette":
      return new VignetteEffect({ offset: e.offset, darkness: e.darkness });
    case "chromatic-aberration":
      return new ChromaticAberrationEffect({ offset: new Vector2(e.offset, e.offset), radialModulation: false, modulationOffset: 0 });
    case "grain": {
      const noise = new NoiseEffect({ blendFunction: BlendFunction.OVERLAY });
      noise.blendMode.opacity.value = e.opacity;
      return noise;
    }
    case "tilt-shift":
      return new TiltShiftEffect({ offset: e.start - 0.5, focusArea: e.taper, feather: e.blur });
    case "color-grade":
      return new ColorGradeEffect(e.brightness, e.contrast, e.saturation);
    case "pixelation":
      return new PixelationEffect(e.granularity);
    case "sepia":
      return new SepiaEffect({ intensity: e.intensity });
    case "scanline": {
      const scan = new ScanlineEffect({ density: e.density });
      scan.blendMode.opacity.value = e.opacity;
      return scan;
    }
    case "dot-screen":
      return new DotScreenEffect(e.angle, e.scale);
    case "glitch":
      return new GlitchEffect({ strength: new Vector2(0.5 * e.strength, e.strength), columns: e.columns, mode: GlitchMode.CONSTANT_MILD } as ConstructorParameters<typeof GlitchEffect>[0]);
  }
}

function toneMappingMode(mode: SceneDocument["render"]["toneMapping"]): ToneMappingMode | null {
  switch (mode) {
    case "aces-filmic":
      return ToneMappingMode.ACES_FILMIC;
    case "agx":
      return ToneMappingMode.AGX;
    case "neutral":
      return ToneMappingMode.NEUTRAL;
    case "cineon":
      return ToneMappingMode.CINEON;
    case "reinhard":
      return ToneMappingMode.REINHARD2;
    case "none":
      return null;
  }
}
