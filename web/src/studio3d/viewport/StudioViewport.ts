// The 3D studio's viewport: draws a scene document on demand with three and postprocessing,
// and renders exact-size PNGs and the screen overlay for the page.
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
import {
  AmbientLight,
  Box3,
  Vector3,
  BoxGeometry,
  BufferGeometry,
  Color,
  DirectionalLight,
  DoubleSide,
  Float32BufferAttribute,
  Fog,
  FogExp2,
  Group,
  HalfFloatType,
  LineBasicMaterial,
  LineDashedMaterial,
  LineSegments,
  Line,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  NoToneMapping,
  Object3D,
  OrthographicCamera,
  PCFShadowMap,
  PerspectiveCamera,
  PlaneGeometry,
  PMREMGenerator,
  PointLight,
  Raycaster,
  RectAreaLight,
  Scene,
  ShaderMaterial,
  SphereGeometry,
  SpotLight,
  SRGBColorSpace,
  Vector2,
  WebGLRenderer,
  type Texture,
  type Light,
} from "three";
import { FontLoader, type Font } from "three/examples/jsm/loaders/FontLoader.js";
import { TextGeometry } from "three/examples/jsm/geometries/TextGeometry.js";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { TransformControls } from "three/examples/jsm/controls/TransformControls.js";
import { RectAreaLightUniformsLib } from "three/examples/jsm/lights/RectAreaLightUniformsLib.js";
import { Text, configureTextBuilder } from "troika-three-text";
import { STUDIO_FONTS, studioFileUrl } from "../catalogue";
import { NOT_READY, renderOverlay, renderPng, type RenderHooks } from "../renderOutput";
import type { ImageObject, ModelObject, SceneCamera, SceneDocument, SceneEffect, SceneLight, SceneObject, TextObject } from "../sceneDocument";
import { averageColor, loadPicture, prepareModel, type PreparedModel } from "./deviceModel";
import { buildFloor, type FloorHandle } from "./floor";
import { PivotHandle } from "./pivotHandle";
import { BACKGROUND_FRAGMENT, BACKGROUND_VERTEX, ColorGradeEffect, DotScreenEffect, ExposureEffect } from "./shaders";
import { backgroundFogAmount, backgroundQuad, sceneFogSettings } from "./viewportMath";
import { proportionalScale } from "../editorOps";

// Letters are laid out on the page's thread: the policy allows no worker made from a blob.
configureTextBuilder({ useWorker: false });

export const LAYER_VIEW_ONLY = 1;
export const LAYER_CONTACT_SHADOW = 2;

export type Selection = { kind: "object"; id: string } | { kind: "floor" };

export interface ViewportCallbacks {
  onObjectReady?(id: string, group: Object3D | null): void;
  onLightReady?(id: string, group: Object3D | null): void;
  onFloorReady?(group: Object3D | null): void;
  onSelect?(selection: Selection): void;
  onCameraChange?(camera: SceneCamera): void;
  onContextLost?(): void;
  onFirstContent?(): void;
  /** A failure while drawing a frame. */
  onError?(error: unknown): void;
}

export interface HandleConfig {
  object: Object3D;
  /** "combo" is the pivot handle: move, turn and (unless `scalable` is false) scale at once. */
  mode: "combo" | "translate" | "rotate" | "scale";
  /** Whether the pivot handle offers scaling (not for lights). */
  scalable?: boolean;
  space: "local" | "world";
  snap: boolean;
  /** Scale all three axes by the ratio farthest from 1. */
  proportional: boolean;
  /** Only the vertical axis (the floor). */
  verticalOnly?: boolean;
  onRelease(object: Object3D): void;
}

export interface ViewportInput {
  document: SceneDocument;
  /** Asset identifier to URL. */
  assets: Record<string, string>;
  showLightMarkers: boolean;
  selectedLightId?: string | null;
}

const ENVIRONMENTS: Record<string, [string, string, string, number]> = {
  studio: ["#eef0f4", "#ffffff", "#dfe5f0", 0.8],
  city: ["#b8d8ff", "#ffffff", "#ffbf80", 0.8],
  sunset: ["#3b1d5c", "#ffb36b", "#ff5c8a", 0.8],
  "warm-key": ["#2a1c14", "#ffd9a8", "#ff9d5c", 0.9],
  "cool-rim": ["#0d1b2a", "#e8f4ff", "#5cc8ff", 0.85],
  "night-neon": ["#0a0a14", "#ff4fd8", "#4fd8ff", 1.1],
  softbox: ["#ffffff", "#ffffff", "#f2f4f8", 0.6],
  dramatic: ["#050505", "#ffffff", "#404040", 1.2],
};

const fontCache = new Map<string, Promise<Font>>();
function loadTypeface(file: string): Promise<Font> {
  let cached = fontCache.get(file);
  if (!cached) {
    cached = new FontLoader().loadAsync(studioFileUrl(file));
    fontCache.set(file, cached);
  }
  return cached;
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

interface ObjectEntry {
  key: string;
  group: Group;
  model?: PreparedModel;
  dispose(): void;
}

export class StudioViewport {
  readonly renderer: WebGLRenderer;
  private readonly scene = new Scene();
  private perspective = new PerspectiveCamera(30, 1, 0.05, 1000);
  private orthographic = new OrthographicCamera(-5, 5, 5, -5, -100, 200);
  private camera: PerspectiveCamera | OrthographicCamera = this.perspective;
  private controls: OrbitControls | null = null;
  private composer: EffectComposer;
  private readonly backgroundQuad: Mesh<PlaneGeometry, ShaderMaterial>;
  private readonly lightsGroup = new Group();
  private readonly objectsGroup = new Group();
  private readonly markers = new Group();
  private objects = new Map<string, ObjectEntry>();
  private floor: FloorHandle | null = null;
  private floorKey = "";
  private envKey = "";
  private envTexture: Texture | null = null;
  private effectsKey = "";
  private input: ViewportInput | null = null;
  private overlay = false;
  private drawQueued = false;
  private disposed = false;
  private firstContent = false;
  private readonly pointerDown = new Vector2();
  private readonly composerSize = new Vector2();

  constructor(
    private readonly container: HTMLElement,
    private readonly callbacks: ViewportCallbacks = {},
  ) {
    this.renderer = new WebGLRenderer({ antialias: false, alpha: true, preserveDrawingBuffer: true, powerPreference: "high-performance" });
    this.renderer.shadowMap.enabled = true;
    this.renderer.shadowMap.type = PCFShadowMap;
    this.renderer.outputColorSpace = SRGBColorSpace;
    this.renderer.toneMapping = NoToneMapping;
    this.renderer.setClearColor(0x000000, 0);
    const canvas = this.renderer.domElement;
    canvas.style.display = "block";
    canvas.style.width = "100%";
    canvas.style.height = "100%";
    container.appendChild(canvas);
    canvas.addEventListener("webglcontextlost", this.contextLost);
    canvas.addEventListener("pointerdown", this.onPointerDown);
    canvas.addEventListener("pointerup", this.onPointerUp);
    RectAreaLightUniformsLib.init();
    this.perspective.layers.enable(LAYER_VIEW_ONLY);
    this.orthographic.layers.enable(LAYER_VIEW_ONLY);
    this.backgroundQuad = new Mesh(
      new PlaneGeometry(2, 2),
      new ShaderMaterial({
        vertexShader: BACKGROUND_VERTEX,
        fragmentShader: BACKGROUND_FRAGMENT,
        depthTest: false,
        depthWrite: false,
        uniforms: {
          mode: { value: 0 },
          colorA: { value: new Color() },
          colorB: { value: new Color() },
          scale: { value: 1 },
          phase: { value: 0 },
          fogColor: { value: new Color() },
          fogAmount: { value: 0 },
        },
      }),
    );
    this.backgroundQuad.frustumCulled = false;
    this.backgroundQuad.renderOrder = -1000;
    this.backgroundQuad.layers.set(LAYER_VIEW_ONLY);
    this.scene.add(this.backgroundQuad, this.lightsGroup, this.objectsGroup, this.markers);
    this.composer = new EffectComposer(this.renderer, { frameBufferType: HalfFloatType });
    this.resizeObserver.observe(container);
  }

  private readonly resizeObserver = new ResizeObserver(() => this.requestDraw());

  private contextLost = (event: Event) => {
    event.preventDefault();
    console.warn("3D preview lost its graphics context");
    this.callbacks.onContextLost?.();
  };

  private onPointerDown = (event: PointerEvent) => {
    this.pointerDown.set(event.clientX, event.clientY);
  };

  private onPointerUp = (event: PointerEvent) => {
    if (this.pointerDown.distanceTo(new Vector2(event.clientX, event.clientY)) > 4) return;
    const rect = this.renderer.domElement.getBoundingClientRect();
    const pointer = new Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    const ray = new Raycaster();
    ray.setFromCamera(pointer, this.camera);
    const hits = ray.intersectObjects([this.objectsGroup, ...(this.floor ? [this.floor.group] : [])], true);
    for (const hit of hits) {
      let node: Object3D | null = hit.object;
      while (node && !node.userData.objectId && !node.userData.floor) node = node.parent;
      if (node?.userData.objectId) return this.callbacks.onSelect?.({ kind: "object", id: node.userData.objectId as string });
      if (node?.userData.floor) return this.callbacks.onSelect?.({ kind: "floor" });
    }
  };

  /** Whether the viewport can draw (mounted and not disposed). */
  get ready(): boolean {
    return !this.disposed;
  }

  requestDraw() {
    if (this.drawQueued || this.disposed) return;
    this.drawQueued = true;
    requestAnimationFrame(() => {
      this.drawQueued = false;
      if (this.disposed) return;
      try {
        this.draw();
      } catch (error) {
        this.callbacks.onError?.(error);
      }
    });
  }

  /** Takes a new document (and assets and marker settings) and redraws. */
  update(input: ViewportInput) {
    this.input = input;
    const doc = input.document;
    this.renderer.setPixelRatio(Math.min((window.devicePixelRatio || 1) * doc.render.supersampling, 2));
    this.applyCamera(doc.camera);
    this.applyBackground(doc);
    this.applyEnvironment(doc.environment);
    this.applyLights(doc.lights, input);
    this.applyObjects(doc.objects, input.assets);
    this.applyFloor(doc);
    this.effectsKey = "";
    this.requestDraw();
  }

  private applyCamera(camera: SceneCamera) {
    if (camera.type === "perspective") {
      this.camera = this.perspective;
      this.perspective.fov = camera.fov;
      this.perspective.near = 0.05;
      this.perspective.far = 1000;
    } else {
      this.camera = this.orthographic;
      this.orthographic.zoom = camera.zoom;
      this.orthographic.near = -100;
      this.orthographic.far = 200;
    }
    this.camera.position.set(...camera.position);
    this.camera.lookAt(...camera.target);
    if (!this.overlay) {
      if (!this.controls || this.controls.object !== this.camera) {
        this.controls?.dispose();
        this.controls = new OrbitControls(this.camera, this.renderer.domElement);
        this.controls.enableDamping = true;
        this.controls.dampingFactor = 0.08;
        this.controls.addEventListener("change", () => this.requestDraw());
        this.controls.addEventListener("end", () => this.reportCamera());
      }
      this.controls.target.set(...camera.target);
    }
  }

  private reportCamera() {
    const doc = this.input?.document;
    if (!doc || !this.controls) return;
    const position = this.camera.position.toArray() as [number, number, number];
    const target = this.controls.target.toArray() as [number, number, number];
    this.callbacks.onCameraChange?.({ ...doc.camera, position, target });
  }

  private applyBackground(doc: SceneDocument) {
    const bg = doc.background;
    const quad = backgroundQuad(bg);
    const fogAmount = backgroundFogAmount(doc.fog, this.camera.far);
    const fogColor = new Color(doc.fog.color);
    this.backgroundQuad.visible = quad !== null && !this.overlay;
    this.scene.background = null;
    if (quad) {
      const u = this.backgroundQuad.material.uniforms;
      u.mode!.value = quad.mode;
      (u.colorA!.value as Color).set(quad.colorA);
      (u.colorB!.value as Color).set(quad.colorB);
      u.scale!.value = quad.scale;
      u.phase!.value = quad.phase;
      (u.fogColor!.value as Color).copy(fogColor);
      u.fogAmount!.value = fogAmount;
    } else if (bg.type === "solid" && !this.overlay) {
      this.scene.background = new Color(bg.color).lerp(fogColor, fogAmount);
    } else if (bg.type === "ai-chroma" && !this.overlay) {
      this.scene.background = new Color(bg.color);
    }
    const fog = sceneFogSettings(doc.fog);
    this.scene.fog = bg.type === "ai-chroma" ? null : fog.type === "linear" ? new Fog(fogColor, fog.near, fog.far) : new FogExp2(fogColor, fog.density);
  }

  private applyEnvironment(preset: string) {
    if (preset === this.envKey) return;
    this.envKey = preset;
    this.envTexture?.dispose();
    this.envTexture = null;
    const colours = ENVIRONMENTS[preset];
    if (!colours) {
      this.scene.environment = null;
      return;
    }
    const [back, key, rim, intensity] = colours;
    const env = new Scene();
    const panel = (color: string, strength: number, position: [number, number, number], scale: [number, number, number], face: boolean) => {
      const m = new Mesh(new PlaneGeometry(1, 1), new MeshBasicMaterial({ color: new Color(color).multiplyScalar(strength), side: DoubleSide }));
      m.position.set(...position);
      m.scale.set(...scale);
      if (face) m.lookAt(0, 0, 0);
      env.add(m);
    };
    panel(back, 1.5, [0, 5, -5], [10, 10, 1], false);
    panel(key, 4, [5, 2, 2], [3, 8, 1], true);
    panel(rim, 3, [-4, 1, 1], [2, 6, 1], true);
    panel(key, 1.5, [0, 7, 1], [8, 3, 1], true);
    const pmrem = new PMREMGenerator(this.renderer);
    this.envTexture = pmrem.fromScene(env, 0, 0.1, 100, { size: 256 }).texture;
    pmrem.dispose();
    this.scene.environment = this.envTexture;
    this.scene.environmentIntensity = intensity;
  }

  private applyLights(lights: SceneLight[], input: ViewportInput) {
    for (const child of [...this.lightsGroup.children]) {
      this.lightsGroup.remove(child);
      child.traverse((o) => (o as Light).dispose?.());
    }
    for (const child of [...this.markers.children]) this.markers.remove(child);
    for (const l of lights) {
      if (!l.visible) {
        this.callbacks.onLightReady?.(l.id, null);
        continue;
      }
      const group = new Group();
      group.position.set(...l.position);
      group.rotation.set(...l.rotation);
      let light: Light;
      const target = () => {
        const t = new Object3D();
        t.position.set(...l.target);
        this.lightsGroup.add(t);
        return t;
      };
      const shadows = (x: DirectionalLight | SpotLight | PointLight) => {
        x.castShadow = l.castShadow;
        x.shadow.bias = -0.0004;
        x.shadow.normalBias = 0.02;
        x.shadow.mapSize.set(2048, 2048);
        x.shadow.radius = 3;
      };
      switch (l.type) {
        case "ambient":
          light = new AmbientLight(l.color, l.intensity);
          break;
        case "directional": {
          const d = new DirectionalLight(l.color, l.intensity);
          d.target = target();
          shadows(d);
          Object.assign(d.shadow.camera, { left: -9, right: 9, top: 9, bottom: -9, near: 0.5, far: 80 });
          d.shadow.camera.updateProjectionMatrix();
          light = d;
          break;
        }
        case "spot": {
          const s = new SpotLight(l.color, l.intensity, l.distance, l.angle, l.penumbra);
          s.target = target();
          shadows(s);
          light = s;
          break;
        }
        case "point": {
          const p = new PointLight(l.color, l.intensity, l.distance);
          shadows(p);
          light = p;
          break;
        }
        case "rect-area":
          light = new RectAreaLight(l.color, l.intensity, l.width, l.height);
          break;
      }
      group.add(light);
      this.lightsGroup.add(group);
      if (input.showLightMarkers || input.selectedLightId === l.id) this.addMarker(l);
      this.callbacks.onLightReady?.(l.id, group);
    }
  }

  private addMarker(l: SceneLight) {
    const color = new Color(l.color);
    const sphere = new LineSegments(
      new SphereGeometry(0.13, 12, 8).toNonIndexed(),
      new LineBasicMaterial({ color, toneMapped: false }),
    );
    sphere.position.set(...l.position);
    sphere.layers.set(LAYER_VIEW_ONLY);
    this.markers.add(sphere);
    if (l.type === "directional" || l.type === "spot") {
      const line = new Line(new BufferGeometry().setAttribute("position", new Float32BufferAttribute([...l.position, ...l.target], 3)), new LineDashedMaterial({ color, dashSize: 0.2, gapSize: 0.1, toneMapped: false }));
      line.computeLineDistances();
      line.layers.set(LAYER_VIEW_ONLY);
      this.markers.add(line);
    }
    if (l.type === "rect-area") {
      const rect = new LineSegments(new BoxGeometry(l.width, l.height, 0).toNonIndexed(), new LineBasicMaterial({ color, toneMapped: false }));
      rect.position.set(...l.position);
      rect.rotation.set(...l.rotation);
      rect.layers.set(LAYER_VIEW_ONLY);
      this.markers.add(rect);
    }
  }

  private applyObjects(objects: SceneObject[], assets: Record<string, string>) {
    const wanted = new Set<string>();
    for (const object of objects) {
      if (!object.visible || (this.overlay && object.type !== "model")) {
        this.removeObject(object.id);
        this.callbacks.onObjectReady?.(object.id, null);
        continue;
      }
      wanted.add(object.id);
      const { transform, name: _name, locked: _locked, ...content } = object;
      const key = JSON.stringify([content, this.overlay, object.type === "model" && object.displayAssetId ? assets[object.displayAssetId] : null, object.type === "image" && object.assetId ? assets[object.assetId] : null]);
      let entry = this.objects.get(object.id);
      if (!entry || entry.key !== key) {
        const previous = entry;
        entry = this.buildObject(object, key, assets, previous);
        this.objects.set(object.id, entry);
      }
      entry.group.position.set(...transform.position);
      entry.group.rotation.set(...transform.rotation);
      entry.group.scale.set(...transform.scale);
      this.callbacks.onObjectReady?.(object.id, entry.group);
    }
    for (const id of [...this.objects.keys()]) if (!wanted.has(id)) this.removeObject(id);
  }

  private removeObject(id: string) {
    const entry = this.objects.get(id);
    if (!entry) return;
    this.objectsGroup.remove(entry.group);
    this.objects.delete(id);
    // Materials go one tick later, after the frame that may still use them.
    setTimeout(() => entry.dispose(), 0);
  }

  private buildObject(object: SceneObject, key: string, assets: Record<string, string>, previous?: ObjectEntry): ObjectEntry {
    const group = new Group();
    group.userData.objectId = object.id;
    const entry: ObjectEntry = { key, group, dispose: () => {} };
    const swap = () => {
      const old = previous;
      previous = undefined;
      if (old) {
        this.objectsGroup.remove(old.group);
        setTimeout(() => old.dispose(), 0);
      }
    };
    this.objectsGroup.add(group);
    const ready = () => {
      if (this.objects.get(object.id) !== entry) return;
      swap();
      group.traverse((o) => o.layers.enable(LAYER_CONTACT_SHADOW));
      this.contentReady();
    };
    if (object.type === "model") this.buildModel(object, entry, assets, ready);
    else if (object.type === "text-flat") this.buildFlatText(object, entry, ready);
    else if (object.type === "text-extruded") this.buildExtrudedText(object, entry, ready);
    else this.buildImage(object, entry, assets, ready);
    return entry;
  }

  private contentReady() {
    if (!this.firstContent) {
      this.firstContent = true;
      this.callbacks.onFirstContent?.();
    }
    this.requestDraw();
  }

  private buildModel(object: ModelObject, entry: ObjectEntry, assets: Record<string, string>, ready: () => void) {
    const url = object.displayAssetId ? assets[object.displayAssetId] : undefined;
    const overlay = this.overlay;
    Promise.all([prepareModel(object.catalogId, this.renderer), url ? loadPicture(url).then((t) => t.clone(), () => null) : Promise.resolve(null)])
      .then(([model, picture]) => {
        if (picture?.image) picture.userData.average = averageColor(picture.image as CanvasImageSource);
        model.apply(object, picture, overlay);
        entry.model = model;
        entry.dispose = () => {
          model.dispose();
          picture?.dispose();
        };
        entry.group.add(model.group);
        ready();
      })
      .catch((error) => console.error("3D model failed to load", error));
  }

  private textMaterial(object: TextObject) {
    const metallic = object.material === "metallic";
    return new MeshStandardMaterial({
      color: object.color,
      metalness: metallic ? 0.9 : 0,
      roughness: metallic ? 0.18 : 0.65,
      emissive: object.material === "emissive" ? new Color(object.color) : new Color(0x000000),
      emissiveIntensity: object.material === "emissive" ? 1.4 : 1,
    });
  }

  private shear(group: Group, italic: boolean) {
    if (!italic) return;
    const inner = new Group();
    inner.matrixAutoUpdate = false;
    inner.matrix.copy(new Matrix4().set(1, 0.2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    for (const child of [...group.children]) inner.add(child);
    group.add(inner);
  }

  private buildFlatText(object: Extract<SceneObject, { type: "text-flat" }>, entry: ObjectEntry, ready: () => void) {
    const text = new Text();
    Object.assign(text, {
      text: object.text,
      font: studioFileUrl(object.fontWeight === "bold" ? STUDIO_FONTS.flatBold : STUDIO_FONTS.flatRegular),
      fontSize: object.size,
      fontWeight: object.fontWeight === "bold" ? 700 : 400,
      fontStyle: object.fontStyle,
      lineHeight: object.lineHeight,
      letterSpacing: object.letterSpacing,
      textAlign: object.align,
      anchorX: object.align,
      anchorY: "middle",
      maxWidth: 8,
      material: this.textMaterial(object),
    });
    entry.group.add(text);
    this.shear(entry.group, object.fontStyle === "italic");
    entry.dispose = () => text.dispose();
    text.sync(ready);
  }

  private buildExtrudedText(object: Extract<SceneObject, { type: "text-extruded" }>, entry: ObjectEntry, ready: () => void) {
    loadTypeface(object.fontWeight === "bold" ? STUDIO_FONTS.extrudedBold : STUDIO_FONTS.extrudedRegular)
      .then((font) => {
        const geometry = new TextGeometry(object.text, {
          font,
          size: object.size,
          depth: object.depth,
          curveSegments: object.curveSegments,
          bevelEnabled: object.bevelEnabled,
          bevelSize: object.bevelEnabled ? object.bevelSize : 0,
          bevelThickness: object.bevelEnabled ? object.bevelThickness : 0,
          bevelSegments: 3,
        });
        geometry.center();
        const material = this.textMaterial(object);
        const mesh = new Mesh(geometry, material);
        mesh.castShadow = true;
        mesh.receiveShadow = true;
        entry.group.add(mesh);
        this.shear(entry.group, object.fontStyle === "italic");
        entry.dispose = () => {
          geometry.dispose();
          material.dispose();
        };
        ready();
      })
      .catch((error) => console.error("3D font failed to load", error));
  }

  private buildImage(object: ImageObject, entry: ObjectEntry, assets: Record<string, string>, ready: () => void) {
    const material = new MeshBasicMaterial({ color: "#64748b", transparent: true, opacity: object.opacity, side: object.doubleSided ? DoubleSide : undefined });
    const geometry = new PlaneGeometry(object.aspectRatio, 1);
    const mesh = new Mesh(geometry, material);
    entry.group.add(mesh);
    entry.dispose = () => {
      geometry.dispose();
      material.map?.dispose();
      material.dispose();
    };
    const url = object.assetId ? assets[object.assetId] : undefined;
    if (!url) return ready();
    loadPicture(url).then(
      (texture) => {
        const map = texture.clone();
        map.colorSpace = SRGBColorSpace;
        map.needsUpdate = true;
        material.map = map;
        material.color.set("#ffffff");
        material.needsUpdate = true;
        ready();
      },
      () => ready(),
    );
  }

  private applyFloor(doc: SceneDocument) {
    const key = JSON.stringify([doc.stage, doc.background.type === "ai-chroma", this.overlay]);
    if (key === this.floorKey) return;
    this.floorKey = key;
    if (this.floor) {
      this.scene.remove(this.floor.group);
      this.floor.dispose();
    }
    this.floor = this.overlay ? null : buildFloor(doc.stage, doc.background.type === "ai-chroma");
    if (this.floor) {
      this.floor.group.userData.floor = true;
      this.scene.add(this.floor.group);
    }
    this.callbacks.onFloorReady?.(this.floor?.group ?? null);
  }

  private buildEffects(doc: SceneDocument) {
    const key = JSON.stringify([doc.effects, doc.render, doc.background.type, this.overlay]);
    if (key === this.effectsKey) return;
    this.effectsKey = key;
    this.composer.dispose();
    const multisampling = doc.render.antialiasing === "msaa+smaa" ? Math.min(4, this.renderer.capabilities.maxSamples) : 0;
    this.composer = new EffectComposer(this.renderer, { frameBufferType: HalfFloatType, multisampling });
    this.composerSize.set(0, 0);
    this.composer.addPass(new RenderPass(this.scene, this.camera));
    // The screen overlay keeps the picture's exposure, tone mapping and anti-aliasing, so its
    // screens match the render's; the image effects would paint beyond the screens.
    const effects: Effect[] = this.overlay ? [] : doc.effects.filter((e) => e.enabled).map((e) => this.effect(e));
    if (doc.render.exposure !== 1) effects.push(new ExposureEffect(doc.render.exposure));
    const mode = toneMappingMode(doc.render.toneMapping);
    if (mode !== null) effects.push(new ToneMappingEffect({ mode }));
    if (doc.render.antialiasing !== "off") effects.push(new SMAAEffect());
    // One pass per effect: blurs and convolutions cannot share a pass.
    for (const effect of effects) this.composer.addPass(new EffectPass(this.camera, effect));
  }

  private effect(e: SceneEffect): Effect {
    switch (e.type) {
      case "bloom":
        return new BloomEffect({ intensity: e.intensity, luminanceThreshold: e.threshold, luminanceSmoothing: e.smoothing, mipmapBlur: true, radius: e.radius });
      case "depth-of-field":
        return new DepthOfFieldEffect(this.camera, { focusDistance: e.focusDistance, focalLength: e.focalLength, bokehScale: e.bokehScale });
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

  /** Draws one frame now. */
  draw() {
    const doc = this.input?.document;
    if (!doc || this.disposed) return;
    const canvas = this.renderer.domElement;
    const size = new Vector2();
    this.renderer.getSize(size);
    if (!this.rendering) {
      const w = Math.max(1, this.container.clientWidth);
      const h = Math.max(1, this.container.clientHeight);
      if (w !== size.x || h !== size.y) {
        this.renderer.setSize(w, h, false);
        size.set(w, h);
      }
    }
    const aspect = Math.max(size.x / Math.max(size.y, 1), 0.01);
    if (this.camera === this.perspective) this.perspective.aspect = aspect;
    else Object.assign(this.orthographic, { left: -5 * aspect, right: 5 * aspect, top: 5, bottom: -5 });
    this.camera.updateProjectionMatrix();
    if (this.controls && !this.overlay && this.controls.update()) this.requestDraw();
    this.pivot?.update(size.y);
    const chroma = doc.background.type === "ai-chroma";
    this.floor?.update(this.renderer, this.scene, this.camera);
    if (chroma) {
      this.renderer.setRenderTarget(null);
      this.renderer.render(this.scene, this.camera);
      return;
    }
    this.buildEffects(doc);
    const drawing = this.renderer.getDrawingBufferSize(new Vector2());
    if (!drawing.equals(this.composerSize)) {
      this.composerSize.copy(drawing);
      this.composer.setSize(size.x, size.y, false);
    }
    void canvas;
    this.composer.render();
  }

  private rendering = false;
  private transform: TransformControls | null = null;
  private pivot: PivotHandle | null = null;
  private handle: HandleConfig | null = null;
  private scaleAtDown = new Vector3();

  /** Shows a move, rotate or scale handle on an object (null hides it). */
  setHandle(config: HandleConfig | null) {
    this.handle = config;
    if (!config || config.mode === "combo") this.transform?.detach();
    if (config?.mode !== "combo") this.pivot?.set(null);
    if (!config) {
      this.requestDraw();
      return;
    }
    if (config.mode === "combo") {
      this.pivotHandle().set({ object: config.object, space: config.space, snap: config.snap, proportional: config.proportional, scalable: config.scalable !== false, onRelease: config.onRelease });
      this.requestDraw();
      return;
    }
    if (!this.transform) {
      const t = new TransformControls(this.camera, this.renderer.domElement);
      t.getRaycaster().layers.enable(LAYER_VIEW_ONLY);
      t.addEventListener("dragging-changed", (e) => {
        if (this.controls) this.controls.enabled = !(e as unknown as { value: boolean }).value;
      });
      t.addEventListener("change", () => this.requestDraw());
      t.addEventListener("mouseDown", () => t.object && this.scaleAtDown.copy(t.object.scale));
      t.addEventListener("objectChange", () => {
        const o = t.object;
        if (!o || !this.handle?.proportional || t.mode !== "scale") return;
        const start = this.scaleAtDown.toArray() as [number, number, number];
        o.scale.set(...proportionalScale(start, o.scale.toArray() as [number, number, number]));
      });
      t.addEventListener("mouseUp", () => t.object && this.handle?.onRelease(t.object));
      const helper = t.getHelper();
      helper.traverse((o) => o.layers.set(LAYER_VIEW_ONLY));
      this.scene.add(helper);
      this.transform = t;
    }
    const t = this.transform;
    t.camera = this.camera;
    t.setMode(config.mode);
    t.setSpace(config.verticalOnly ? "world" : config.space);
    t.showX = !config.verticalOnly;
    t.showZ = !config.verticalOnly;
    t.setTranslationSnap(config.snap ? 0.25 : null);
    t.setRotationSnap(config.snap ? Math.PI / 12 : null);
    t.setScaleSnap(config.snap ? 0.1 : null);
    if (t.object !== config.object) t.attach(config.object);
    this.requestDraw();
  }

  private pivotHandle(): PivotHandle {
    if (!this.pivot) {
      const canvas = this.renderer.domElement;
      this.pivot = new PivotHandle(canvas, this.container, () => this.camera, LAYER_VIEW_ONLY, () => this.requestDraw(), (dragging) => {
        if (this.controls) this.controls.enabled = !dragging;
      });
      this.scene.add(this.pivot.root);
    }
    return this.pivot;
  }

  private hooks(): RenderHooks {
    return { draw: () => this.draw(), nextFrame };
  }

  /** Renders the picture at an exact size. */
  async renderPng(width: number, height: number, transparent = false): Promise<Blob> {
    if (this.disposed || !this.input) throw new Error(NOT_READY);
    this.rendering = true;
    const controls = this.controls;
    try {
      if (controls) controls.enabled = false;
      this.composerSize.set(0, 0);
      return await renderPng(this.renderer, this.hooks(), width, height, transparent);
    } finally {
      this.rendering = false;
      this.composerSize.set(0, 0);
      if (controls) controls.enabled = true;
      this.requestDraw();
    }
  }

  /** Renders only the visible part of each device screen on transparency. */
  async renderScreenOverlay(width: number, height: number): Promise<Blob> {
    if (this.disposed || !this.input) throw new Error(NOT_READY);
    return renderOverlay((on) => this.setOverlay(on), this.hooks(), async () => {
      await this.modelsSettled();
      return this.renderPng(width, height, true);
    });
  }

  private setOverlay(on: boolean) {
    this.overlay = on;
    this.lightsGroup.visible = !on;
    this.markers.visible = !on;
    if (this.input) this.update(this.input);
  }

  /** Waits until every visible model has its prepared materials in the current mode. */
  private async modelsSettled() {
    const doc = this.input?.document;
    if (!doc) return;
    const ids = doc.objects.filter((o) => o.type === "model" && o.visible).map((o) => o.id);
    for (let i = 0; i < 600; i += 1) {
      if (ids.every((id) => this.objects.get(id)?.model)) return;
      await nextFrame();
    }
  }

  /** Resolves when every visible object has drawn its content (models, fonts, pictures). */
  async settled(): Promise<void> {
    await this.modelsSettled();
  }

  /** The bounding box of every visible object whose content is drawn; null when there is none. */
  objectsBounds(): Box3 | null {
    const box = new Box3();
    for (const [id, entry] of this.objects) {
      const object = this.input?.document.objects.find((o) => o.id === id);
      if (object?.visible && entry.group.parent) box.expandByObject(entry.group);
    }
    return box.isEmpty() ? null : box;
  }

  /**
   * Frees every GPU resource at once and gives the graphics context back: the browser keeps a
   * context of a removed canvas alive until garbage collection, so leaving the studio would
   * otherwise hold one per visit.
   */
  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this.resizeObserver.disconnect();
    this.controls?.dispose();
    this.transform?.getHelper().removeFromParent();
    this.transform?.dispose();
    this.pivot?.dispose();
    for (const entry of this.objects.values()) {
      this.objectsGroup.remove(entry.group);
      entry.dispose();
    }
    this.objects.clear();
    for (const child of [...this.lightsGroup.children]) child.traverse((o) => (o as Light).dispose?.());
    this.floor?.dispose();
    this.floor = null;
    this.envTexture?.dispose();
    this.scene.environment = null;
    this.backgroundQuad.geometry.dispose();
    this.backgroundQuad.material.dispose();
    this.composer.dispose();
    const canvas = this.renderer.domElement;
    canvas.removeEventListener("webglcontextlost", this.contextLost);
    canvas.removeEventListener("pointerdown", this.onPointerDown);
    canvas.removeEventListener("pointerup", this.onPointerUp);
    this.renderer.renderLists.dispose();
    this.renderer.dispose();
    // The drawing buffer shrinks while the context still lives (a lost one keeps its size
    // until it is collected), then the context is given back.
    canvas.width = 1;
    canvas.height = 1;
    this.renderer.forceContextLoss();
    canvas.remove();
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
