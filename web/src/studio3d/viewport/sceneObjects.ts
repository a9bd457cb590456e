// The scene's objects kept in step with the document: device models, flat and extruded texts and
// pictures, each rebuilt only when its content changes and swapped in once its content is drawn.
import { Box3, Color, DoubleSide, Group, Matrix4, Mesh, MeshBasicMaterial, MeshStandardMaterial, PlaneGeometry, SRGBColorSpace, type WebGLRenderer } from "three";
import { FontLoader, type Font } from "three/examples/jsm/loaders/FontLoader.js";
import { TextGeometry } from "three/examples/jsm/geometries/TextGeometry.js";
import { Text, configureTextBuilder } from "troika-three-text";
import { STUDIO_FONTS, studioFileUrl } from "../catalogue";
import type { ImageObject, ModelObject, SceneDocument, SceneObject, TextObject } from "../sceneDocument";
import { averageColor, loadPicture, prepareModel, type PreparedModel } from "./deviceModel";
import { LAYER_CONTACT_SHADOW, nextFrame, type ViewportCallbacks } from "./viewportTypes";

// Letters are laid out on the page's thread: the policy allows no worker made from a blob.
configureTextBuilder({ useWorker: false });

const fontCache = new Map<string, Promise<Font>>();
function loadTypeface(file: string): Promise<Font> {
  let cached = fontCache.get(file);
  if (!cached) {
    cached = new FontLoader().loadAsync(studioFileUrl(file));
    fontCache.set(file, cached);
  }
  return cached;
}

interface ObjectEntry {
  key: string;
  group: Group;
  model?: PreparedModel;
  dispose(): void;
}

export class SceneObjects {
  readonly group = new Group();
  private objects = new Map<string, ObjectEntry>();
  private document: SceneDocument | null = null;
  private disposed = false;

  constructor(
    private readonly renderer: WebGLRenderer,
    private readonly callbacks: Pick<ViewportCallbacks, "onObjectReady">,
    /** An object's content has been drawn for the first time. */
    private readonly contentReady: () => void,
  ) {}

  apply(doc: SceneDocument, assets: Record<string, string>, overlay: boolean) {
    this.document = doc;
    const wanted = new Set<string>();
    for (const object of doc.objects) {
      if (!object.visible || (overlay && object.type !== "model")) {
        this.remove(object.id);
        this.callbacks.onObjectReady?.(object.id, null);
        continue;
      }
      wanted.add(object.id);
      const { transform, name: _name, locked: _locked, ...content } = object;
      const key = JSON.stringify([content, overlay, object.type === "model" && object.displayAssetId ? assets[object.displayAssetId] : null, object.type === "image" && object.assetId ? assets[object.assetId] : null]);
      let entry = this.objects.get(object.id);
      if (!entry || entry.key !== key) {
        const previous = entry;
        entry = this.build(object, key, assets, overlay, previous);
        this.objects.set(object.id, entry);
      }
      entry.group.position.set(...transform.position);
      entry.group.rotation.set(...transform.rotation);
      entry.group.scale.set(...transform.scale);
      this.callbacks.onObjectReady?.(object.id, entry.group);
    }
    for (const id of [...this.objects.keys()]) if (!wanted.has(id)) this.remove(id);
  }

  /** Waits until every visible model has its prepared materials in the current mode. */
  async settled() {
    const doc = this.document;
    if (!doc) return;
    const ids = doc.objects.filter((o) => o.type === "model" && o.visible).map((o) => o.id);
    for (let i = 0; i < 600; i += 1) {
      if (ids.every((id) => this.objects.get(id)?.model)) return;
      await nextFrame();
    }
  }

  /** The bounding box of every visible object whose content is drawn; null when there is none. */
  bounds(): Box3 | null {
    const box = new Box3();
    for (const [id, entry] of this.objects) {
      const object = this.document?.objects.find((o) => o.id === id);
      if (object?.visible && entry.group.parent) box.expandByObject(entry.group);
    }
    return box.isEmpty() ? null : box;
  }

  dispose() {
    this.disposed = true;
    for (const entry of this.objects.values()) {
      this.group.remove(entry.group);
      entry.dispose();
    }
    this.objects.clear();
  }

  private remove(id: string) {
    const entry = this.objects.get(id);
    if (!entry) return;
    this.group.remove(entry.group);
    this.objects.delete(id);
    // Materials go one tick later, after the frame that may still use them.
    setTimeout(() => entry.dispose(), 0);
  }

  private build(object: SceneObject, key: string, assets: Record<string, string>, overlay: boolean, previous?: ObjectEntry): ObjectEntry {
    const group = new Group();
    group.userData.objectId = object.id;
    const entry: ObjectEntry = { key, group, dispose: () => {} };
    const swap = () => {
      const old = previous;
      previous = undefined;
      if (old) {
        this.group.remove(old.group);
        setTimeout(() => old.dispose(), 0);
      }
    };
    this.group.add(group);
    const ready = () => {
      if (this.objects.get(object.id) !== entry) return;
      swap();
      group.traverse((o) => o.layers.enable(LAYER_CONTACT_SHADOW));
      this.contentReady();
    };
    if (object.type === "model") this.buildModel(object, entry, assets, overlay, ready);
    else if (object.type === "text-flat") this.buildFlatText(object, entry, ready);
    else if (object.type === "text-extruded") this.buildExtrudedText(object, entry, ready);
    else this.buildImage(object, entry, assets, ready);
    return entry;
  }

  private buildModel(object: ModelObject, entry: ObjectEntry, assets: Record<string, string>, overlay: boolean, ready: () => void) {
    const url = object.displayAssetId ? assets[object.displayAssetId] : undefined;
    // Read now: the renderer may be gone, and its canvas drawing for another, once the model is in.
    const anisotropy = this.renderer.capabilities.getMaxAnisotropy();
    Promise.all([prepareModel(object.catalogId, anisotropy), url ? loadPicture(url).then((t) => t.clone(), () => null) : Promise.resolve(null)])
      .then(([model, picture]) => {
        if (this.disposed) {
          model.dispose();
          picture?.dispose();
          return;
        }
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
        if (this.disposed) return;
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
        if (this.disposed) return;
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
}
