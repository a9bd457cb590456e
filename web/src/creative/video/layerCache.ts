// The live preview's prepared scene layers, kept across restarts of the preview so an edit of
// one scene does not prepare every other scene again.
import { buildSceneLayers, type LayerInput, type SceneLayers } from "../sceneLayers";

export const LAYER_CACHE_ENTRIES = 6;

type Input = Omit<LayerInput, "loadImage">;

/** What makes a scene's layers different: the scene, its languages, the size, the video's kind and the logo. */
export function layerKey(input: Input): string {
  const logo = input.scene.logoAssetId ? (input.urls[input.scene.logoAssetId] ?? null) : null;
  return JSON.stringify([input.scene, input.language, input.primary, input.width, input.height, input.video.store ?? "apple", input.video.purpose, logo]);
}

export class LayerCache {
  private readonly entries = new Map<string, Promise<SceneLayers>>();

  constructor(
    private readonly prepare: (input: Input) => Promise<SceneLayers> = buildSceneLayers,
    private readonly limit = LAYER_CACHE_ENTRIES,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  layers = (input: Input): Promise<SceneLayers> => {
    const key = layerKey(input);
    const cached = this.entries.get(key);
    if (cached) {
      this.entries.delete(key);
      this.entries.set(key, cached);
      return cached;
    }
    const pending = this.prepare(input);
    this.entries.set(key, pending);
    pending.catch(() => {
      if (this.entries.get(key) === pending) this.entries.delete(key);
    });
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value!);
    return pending;
  };
}

/** The one cache of the editor's previews. */
export const previewLayers = new LayerCache();
