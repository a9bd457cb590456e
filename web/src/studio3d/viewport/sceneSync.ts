// The scene kept in step with the document: backdrop, fog and environment light, the lights with
// their markers, the floor and (through SceneObjects) the objects.
import {
  AmbientLight,
  BoxGeometry,
  BufferGeometry,
  Color,
  DirectionalLight,
  DoubleSide,
  Float32BufferAttribute,
  Fog,
  FogExp2,
  Group,
  Line,
  LineBasicMaterial,
  LineDashedMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  Object3D,
  PlaneGeometry,
  PMREMGenerator,
  PointLight,
  RectAreaLight,
  Scene,
  ShaderMaterial,
  SphereGeometry,
  SpotLight,
  type Camera,
  type Light,
  type Texture,
  type WebGLRenderer,
} from "three";
import type { SceneDocument, SceneLight } from "../sceneDocument";
import { buildFloor, type FloorHandle } from "./floor";
import { SceneObjects } from "./sceneObjects";
import { BACKGROUND_FRAGMENT, BACKGROUND_VERTEX } from "./shaders";
import { backgroundFogAmount, backgroundQuad, sceneFogSettings } from "./viewportMath";
import { LAYER_VIEW_ONLY, type ViewportCallbacks, type ViewportInput } from "./viewportTypes";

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

export class SceneSync {
  readonly scene = new Scene();
  readonly objects: SceneObjects;
  private readonly backgroundQuad: Mesh<PlaneGeometry, ShaderMaterial>;
  private readonly lightsGroup = new Group();
  private readonly markers = new Group();
  private floor: FloorHandle | null = null;
  private floorKey = "";
  private envKey = "";
  private envTexture: Texture | null = null;

  constructor(
    private readonly renderer: WebGLRenderer,
    private readonly callbacks: ViewportCallbacks,
    contentReady: () => void,
  ) {
    this.objects = new SceneObjects(renderer, callbacks, contentReady);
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
    this.scene.add(this.backgroundQuad, this.lightsGroup, this.objects.group, this.markers);
  }

  /** Brings the scene to the document; the screen overlay keeps only the models. */
  apply(input: ViewportInput, overlay: boolean, cameraFar: number) {
    const doc = input.document;
    this.applyBackground(doc, overlay, cameraFar);
    this.applyEnvironment(doc.environment);
    this.applyLights(doc.lights, input);
    this.objects.apply(doc, input.assets, overlay);
    this.applyFloor(doc, overlay);
  }

  /** Lights and markers are hidden while the screen overlay is drawn. */
  showLights(on: boolean) {
    this.lightsGroup.visible = on;
    this.markers.visible = on;
  }

  /** What a click can select: the objects and the floor. */
  pickable(): Object3D[] {
    return [this.objects.group, ...(this.floor ? [this.floor.group] : [])];
  }

  /** Renders what the floor shows (reflection, contact shadow) for this frame. */
  updateFloor(camera: Camera) {
    this.floor?.update(this.renderer, this.scene, camera);
  }

  dispose() {
    this.objects.dispose();
    for (const child of [...this.lightsGroup.children]) child.traverse((o) => (o as Light).dispose?.());
    this.floor?.dispose();
    this.floor = null;
    this.envTexture?.dispose();
    this.scene.environment = null;
    this.backgroundQuad.geometry.dispose();
    this.backgroundQuad.material.dispose();
  }

  private applyBackground(doc: SceneDocument, overlay: boolean, cameraFar: number) {
    const bg = doc.background;
    const quad = backgroundQuad(bg);
    const fogAmount = backgroundFogAmount(doc.fog, cameraFar);
    const fogColor = new Color(doc.fog.color);
    this.backgroundQuad.visible = quad !== null && !overlay;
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
    } else if (bg.type === "solid" && !overlay) {
      this.scene.background = new Color(bg.color).lerp(fogColor, fogAmount);
    } else if (bg.type === "ai-chroma" && !overlay) {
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

  private applyFloor(doc: SceneDocument, overlay: boolean) {
    const key = JSON.stringify([doc.stage, doc.background.type === "ai-chroma", overlay]);
    if (key === this.floorKey) return;
    this.floorKey = key;
    if (this.floor) {
      this.scene.remove(this.floor.group);
      this.floor.dispose();
    }
    this.floor = overlay ? null : buildFloor(doc.stage, doc.background.type === "ai-chroma");
    if (this.floor) {
      this.floor.group.userData.floor = true;
      this.scene.add(this.floor.group);
    }
    this.callbacks.onFloorReady?.(this.floor?.group ?? null);
  }
}
