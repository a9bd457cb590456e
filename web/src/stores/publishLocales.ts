// The languages a publish sends and renders in their own words, and whether the selection may go.
import { useState } from "react";
import type { Artboard } from "../shared/design/schema";
import type { StoreBackend } from "../shared/stores/storeBackend";
import type { DesignServices } from "./designServices";

/**
 * The languages a publish sends and those whose screenshots it renders in their own words. The
 * design's language always renders; a changed screenshot choice is stored on the project.
 */
export function usePublishLocales(sb: Pick<StoreBackend, "setScreenshotLocales">, projectId: string, primary: string, initialScreenshots: () => string[]) {
  const [selected, setSelected] = useState<string[]>([primary]);
  const [screenshotLocales, setScreenshotLocales] = useState<string[]>(initialScreenshots);
  const toggleLocale = (code: string) => setSelected((s) => (s.includes(code) ? s.filter((c) => c !== code) : [...s, code]));
  const toggleScreenshots = (code: string) => {
    if (code === primary) return;
    const next = screenshotLocales.includes(code) ? screenshotLocales.filter((c) => c !== code) : [...screenshotLocales, code];
    setScreenshotLocales(next);
    void sb.setScreenshotLocales(projectId, next).catch(() => {});
  };
  return { selected, setSelected, screenshotLocales, toggleLocale, toggleScreenshots };
}

/** Every selected language has a stored draft without conflicts, and nothing fails the checks. */
export function selectionPublishable(selected: readonly string[], drafts: ReadonlyMap<string, { conflictFields: readonly string[] }>, issues: readonly string[]): boolean {
  return (
    selected.length > 0 &&
    selected.every((code) => drafts.has(code)) &&
    issues.length === 0 &&
    !selected.some((code) => (drafts.get(code)?.conflictFields.length ?? 0) > 0)
  );
}

export interface DesignedTarget {
  designLocale: string;
  artboards: readonly { document: unknown }[];
}

/** The selected languages that have words of their own in a design but get the design's screenshots. */
export function untranslatedLocales(
  design: Pick<DesignServices, "hasLocaleContent">,
  targets: readonly DesignedTarget[],
  selected: readonly string[],
  primary: string,
  screenshotLocales: readonly string[],
): string[] {
  const hasOwnContent = (code: string) =>
    targets.some((t) => t.artboards.length > 0 && design.hasLocaleContent(t.artboards.map((a) => a.document as Artboard), code, t.designLocale));
  return selected.filter((code) => code !== primary && !screenshotLocales.includes(code) && hasOwnContent(code));
}
