// The current artboard of the designer and the artboards its canvas lays out.
import { useRef } from "react";
import type { Artboard } from "../../shared/design/schema";
import type { WorkspaceVariant } from "./targetChoice";

/** The active artboard, else the one that was current last (while the shelf is active), else the first. */
export function currentArtboardOf(artboards: readonly Artboard[], active: string | null, lastCurrent: string | null): Artboard | undefined {
  return artboards.find((a) => a.id === active) ?? artboards.find((a) => a.id === lastCurrent) ?? artboards[0];
}

/** Header and search art shows only its current artboard; the other variants show them all. */
export function laidOutArtboards(variant: WorkspaceVariant, artboards: readonly Artboard[], current: Artboard | undefined): readonly Artboard[] {
  if (variant !== "header" && variant !== "search") return artboards;
  return current ? [current] : [];
}

export function useCurrentArtboard(artboards: readonly Artboard[] | undefined, active: string | null): Artboard | undefined {
  const last = useRef<string | null>(null);
  const current = currentArtboardOf(artboards ?? [], active, last.current);
  last.current = current?.id ?? last.current;
  return current;
}
