// A device model prepared for one scene object: loaded once per file, cloned, re-textured and
// recoloured, with its screen rectangle measured and the screen overlay materials at hand.
import {
  AdditiveBlending,
  Box3,
  BufferAttribute,
  Color,
  DoubleSide,
  Euler,
  Group,
  Matrix4,
  MeshBasicMaterial,
  MeshPhysicalMaterial,
  Quaternion,
  RectAreaLight,
  SRGBColorSpace,
  TextureLoader,
  Vector3,
  LinearMipmapLinearFilter,
  MirroredRepeatWrapping,
  ClampToEdgeWrapping,
  type Material,
  type Mesh,
  type MeshStandardMaterial,
  type Object3D,
  type Texture,
} from "three";
import { GLTFLoader, type GLTF } from "three/examples/jsm/loaders/GLTFLoader.js";
import { catalogueEntry, studioFileUrl, type Axis, type CatalogueEntry } from "../catalogue";
import type { ModelObject } from "../sceneDocument";
import { fitScreenshot } from "./viewportMath";

const modelCache = new Map<string, Promise<GLTF>>();

/**
 * Empties the model and picture caches (when the last studio editor closes): the pictures'
 * decoded pixels are let go at once rather than when their elements are collected.
 */
export function clearLoadCaches() {
  modelCache.clear();
  const pictures = [...textureCache.values()];
  textureCache.clear();
  for (const picture of pictures) {
    picture.then((texture) => {
      const image: unknown = texture.image;
      texture.dispose();
      if (image instanceof HTMLImageElement) image.removeAttribute("src");
    }, () => undefined);
  }
}

function loadModel(url: string): Promise<GLTF> {
  let cached = modelCache.get(url);
  if (!cached) {
    cached = new GLTFLoader().loadAsync(url);
    cached.catch(() => modelCache.delete(url));
    modelCache.set(url, cached);
  }
  return cached;
}

const textureCache = new Map<string, Promise<Texture>>();

/** Loads a picture as a texture; a failed web URL is tried once more with "cors=1". */
export function loadPicture(url: string): Promise<Texture> {
  let cached = textureCache.get(url);
  if (!cached) {
    const loader = new TextureLoader();
    loader.setCrossOrigin("anonymous");
    cached = loader.loadAsync(url).catch((error) => {
      if (!/^https?:/.test(url)) throw error;
      const retry = `${url}${url.includes("?") ? "&" : "?"}cors=1`;
      return loader.loadAsync(retry);
    });
    cached.catch(() => textureCache.delete(url));
    textureCache.set(url, cached);
  }
  return cached;
}

function axisValue(v: Vector3, axis: Axis): number {
  const value = axis[1] === "x" ? v.x : axis[1] === "y" ? v.y : v.z;
  return value;
}

/** New texture coordinates for a screen mesh from its world-space positions on two axes. */
function projectUvs(mesh: Mesh, axes: [Axis, Axis]) {
  const pos = mesh.geometry.getAttribute("position");
  const world = new Vector3();
  const values: [number[], number[]] = [[], []];
  for (let i = 0; i < pos.count; i += 1) {
    world.fromBufferAttribute(pos, i).applyMatrix4(mesh.matrixWorld);
    values[0].push(axisValue(world, axes[0]));
    values[1].push(axisValue(world, axes[1]));
  }
  const uv = new Float32Array(pos.count * 2);
  for (const k of [0, 1] as const) {
    const min = Math.min(...values[k]);
    const span = Math.max(Math.max(...values[k]) - min, 0.0001);
    values[k].forEach((v, i) => {
      const t = (v - min) / span;
      uv[i * 2 + k] = axes[k][0] === "-" ? 1 - t : t;
    });
  }
  mesh.geometry = mesh.geometry.clone();
  mesh.geometry.setAttribute("uv", new BufferAttribute(uv, 2));
}

export interface ScreenRect {
  center: Vector3;
  normal: Vector3;
  quaternion: Quaternion;
  width: number;
  height: number;
}

function measureScreen(screens: Mesh[], root: Object3D): ScreenRect | null {
  if (screens.length === 0) return null;
  root.updateMatrixWorld(true);
  const box = new Box3();
  const normal = new Vector3();
  const n = new Vector3();
  const normalMatrix = new Matrix4();
  for (const mesh of screens) {
    box.expandByObject(mesh);
    const normals = mesh.geometry.getAttribute("normal");
    if (!normals) continue;
    normalMatrix.extractRotation(mesh.matrixWorld);
    for (let i = 0; i < normals.count; i += 1) normal.add(n.fromBufferAttribute(normals, i).applyMatrix4(normalMatrix));
  }
  if (normal.lengthSq() < 1e-12) normal.set(0, 0, 1);
  normal.normalize();
  if (normal.z < 0) normal.negate();
  const size = box.getSize(new Vector3());
  return {
    center: box.getCenter(new Vector3()),
    normal,
    quaternion: new Quaternion().setFromUnitVectors(new Vector3(0, 0, -1), normal),
    width: Math.max(size.x, 0.01),
    height: Math.max(Math.sqrt(size.y ** 2 + (size.z * Math.abs(normal.y)) ** 2), 0.01),
  };
}

const luminance = (c: Color) => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;

interface Remembered {
  color: Color;
  luminance: number;
  roughness: number;
  metalness: number;
  envMapIntensity: number;
}

export interface PreparedModel {
  group: Group;
  entry: CatalogueEntry;
  screen: ScreenRect | null;
  apply(object: ModelObject, picture: Texture | null, overlay: boolean): void;
  dispose(): void;
}

function glossMaterial(): MeshPhysicalMaterial {
  const m = new MeshPhysicalMaterial({
    color: 0x000000,
    metalness: 0,
    transparent: true,
    blending: AdditiveBlending,
    depthWrite: false,
    polygonOffset: true,
    polygonOffsetFactor: -8,
    polygonOffsetUnits: -8,
    side: DoubleSide,
  });
  m.name = "talvoy-gloss";
  m.envMapIntensity = 1.5;
  return m;
}

/** Loads and prepares the model of a catalogue id, its textures filtered with `anisotropy`. */
export async function prepareModel(catalogId: string, anisotropy: number): Promise<PreparedModel> {
  const entry = catalogueEntry(catalogId);
  const gltf = await loadModel(studioFileUrl(entry.file));
  const root = gltf.scene.clone(true);
  const group = new Group();
  const inner = new Group();
  inner.add(root);
  group.add(inner);
  const screens: Mesh[] = [];
  const glassMeshes: Mesh[] = [];
  const others: { mesh: Mesh; material: MeshStandardMaterial; original: Remembered }[] = [];
  root.updateMatrixWorld(true);
  root.traverse((o) => {
    const mesh = o as Mesh;
    if (!mesh.isMesh) return;
    mesh.castShadow = true;
    mesh.receiveShadow = true;
    const source = mesh.material as MeshStandardMaterial;
    if (entry.hiddenMaterialNames.includes(source.name)) mesh.visible = false;
    if (entry.screenMaterialNames.includes(source.name)) {
      if (entry.screenUvProjection) projectUvs(mesh, entry.screenUvProjection);
      screens.push(mesh);
    } else if (entry.coverGlassMaterialNames.includes(source.name)) {
      glassMeshes.push(mesh);
    } else {
      const material = source.clone() as MeshStandardMaterial & { transmission?: number };
      for (const map of ["map", "normalMap", "roughnessMap", "metalnessMap", "aoMap"] as const) {
        const t = material[map];
        if (t) t.anisotropy = anisotropy;
      }
      if ((material.transmission ?? 0) > 0) {
        material.transmission = 0;
        material.transparent = true;
        if (material.opacity >= 1) material.opacity = 0.25;
      }
      mesh.material = material;
      others.push({
        mesh,
        material,
        original: {
          color: material.color.clone(),
          luminance: luminance(material.color),
          roughness: material.roughness,
          metalness: material.metalness,
          envMapIntensity: material.envMapIntensity,
        },
      });
    }
  });
  const screenSides = new Map(screens.map((m) => [m, (m.material as Material).side]));
  const screenMaterial = new MeshBasicMaterial({ color: 0x000000, toneMapped: false, polygonOffset: true, polygonOffsetFactor: -4, polygonOffsetUnits: -4 });
  const gloss = glossMaterial();
  const hidden = new MeshBasicMaterial({ visible: false });
  // Without cover glass a copy of each screen in front of it carries the gloss.
  const glossCopies: Mesh[] = [];
  if (glassMeshes.length === 0) {
    for (const mesh of screens) {
      const copy = mesh.clone();
      copy.material = gloss;
      copy.renderOrder = 1;
      mesh.parent?.add(copy);
      glossCopies.push(copy);
    }
  }
  for (const mesh of glassMeshes) mesh.material = gloss;

  // Rotation correction, then scale to the catalogue height and centre on the origin.
  root.rotation.copy(new Euler(...entry.rotationCorrection));
  root.updateMatrixWorld(true);
  const box = new Box3().setFromObject(root);
  const height = Math.max(box.max.y - box.min.y, 0.001);
  const scale = entry.normalizedHeight / height;
  inner.scale.setScalar(scale);
  inner.updateMatrixWorld(true);
  const centre = new Box3().setFromObject(inner).getCenter(new Vector3());
  inner.position.sub(centre);
  group.updateMatrixWorld(true);
  const screen = measureScreen(screens, group);

  const overlayHide = new MeshBasicMaterial({ colorWrite: false, depthWrite: true });
  const overlayScreen = new MeshBasicMaterial({ transparent: true, toneMapped: false });
  let spill: RectAreaLight | null = null;
  const highest = Math.max(0.0001, ...others.filter((o) => entry.bodyMaterialNames.includes(o.material.name)).map((o) => o.original.luminance));

  return {
    group,
    entry,
    screen,
    apply(object, picture, overlay) {
      const d = object.display;
      if (picture && screen) {
        picture.flipY = entry.screenTextureFlipY;
        picture.colorSpace = SRGBColorSpace;
        picture.anisotropy = anisotropy;
        picture.generateMipmaps = true;
        picture.minFilter = LinearMipmapLinearFilter;
        const image = picture.image as { width?: number; height?: number } | undefined;
        const fit = fitScreenshot(screen.width / screen.height, (image?.width ?? 1) / (image?.height ?? 1), entry.screenTextureFlipX);
        picture.repeat.set(fit.repeat[0], fit.repeat[1]);
        picture.offset.set(fit.offset[0], fit.offset[1]);
        picture.wrapS = entry.screenTextureFlipX ? MirroredRepeatWrapping : ClampToEdgeWrapping;
        picture.needsUpdate = true;
      }
      for (const mesh of screens) {
        const side = entry.screenDoubleSided ? DoubleSide : screenSides.get(mesh)!;
        if (overlay) {
          overlayScreen.map = picture;
          overlayScreen.opacity = picture ? 1 : 0;
          overlayScreen.side = side;
          overlayScreen.needsUpdate = true;
          mesh.material = overlayScreen;
        } else {
          screenMaterial.side = side;
          if (d.on) {
            screenMaterial.map = picture;
            screenMaterial.color.set(picture ? d.tint : "#000000").multiplyScalar(picture ? d.brightness + d.glow : 1);
          } else {
            screenMaterial.map = null;
            screenMaterial.color.set(d.offColor);
          }
          screenMaterial.needsUpdate = true;
          mesh.material = screenMaterial;
        }
      }
      gloss.visible = d.glossy && !overlay;
      gloss.roughness = d.glossRoughness;
      gloss.specularIntensity = d.glossStrength;
      for (const mesh of glassMeshes) mesh.visible = !overlay;
      for (const copy of glossCopies) copy.visible = !overlay;
      for (const { mesh, material, original } of others) {
        mesh.material = overlay ? overlayHide : material;
        const override = object.materialOverrides?.[material.name];
        if (override) {
          material.color.set(override.color ?? original.color);
          material.roughness = override.roughness ?? original.roughness;
          material.metalness = override.metalness ?? original.metalness;
          material.envMapIntensity = override.envMapIntensity ?? original.envMapIntensity;
        } else if (object.bodyColor && entry.bodyMaterialNames.includes(material.name)) {
          material.color.set(object.bodyColor).multiplyScalar(Math.min(original.luminance / highest, 1));
          material.roughness = original.roughness;
          material.metalness = original.metalness;
          material.envMapIntensity = original.envMapIntensity;
        } else {
          material.color.copy(original.color);
          material.roughness = original.roughness;
          material.metalness = original.metalness;
          material.envMapIntensity = original.envMapIntensity;
        }
      }
      if (spill) {
        group.remove(spill);
        spill.dispose();
        spill = null;
      }
      if (!overlay && d.on && d.spill > 0 && screen) {
        const averaged = (picture?.userData as { average?: string } | undefined)?.average;
        spill = new RectAreaLight(d.spillFromScreen && averaged ? averaged : d.spillColor, d.spill, screen.width, screen.height);
        spill.position.copy(screen.center);
        spill.lookAt(screen.center.clone().add(screen.normal));
        group.add(spill);
      }
    },
    dispose() {
      for (const { material } of others) material.dispose();
      screenMaterial.dispose();
      gloss.dispose();
      hidden.dispose();
      overlayHide.dispose();
      overlayScreen.dispose();
      spill?.dispose();
    },
  };
}

/** The average colour of a picture, drawn into one pixel. */
export function averageColor(image: CanvasImageSource): string | null {
  try {
    const canvas = document.createElement("canvas");
    canvas.width = 1;
    canvas.height = 1;
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.drawImage(image, 0, 0, 1, 1);
    const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
    return `#${[r, g, b].map((v) => (v ?? 0).toString(16).padStart(2, "0")).join("")}`;
  } catch {
    return null;
  }
}
