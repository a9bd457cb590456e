// Artboards as stored at their recent revisions, the common ancestors of three-way merges.
import type { Artboard } from "../../shared/design/schema";

export const BASE_REVISIONS_KEPT = 6;

export class BaseCache {
  private readonly entries = new Map<string, Map<number, Artboard>>();

  put(artboardId: string, revision: number, artboard: Artboard): void {
    const revisions = this.entries.get(artboardId) ?? new Map<number, Artboard>();
    revisions.set(revision, artboard);
    const kept = [...revisions.keys()].sort((a, b) => b - a).slice(0, BASE_REVISIONS_KEPT);
    for (const key of [...revisions.keys()]) if (!kept.includes(key)) revisions.delete(key);
    this.entries.set(artboardId, revisions);
  }

  get(artboardId: string, revision: number): Artboard | undefined {
    return this.entries.get(artboardId)?.get(revision);
  }

  clear(): void {
    this.entries.clear();
  }
}
