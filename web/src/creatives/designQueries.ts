import { useQuery } from "../backend/hooks";
import { designDocument, type DesignDocument } from "../shared/design/schema";
import { compatibleTargets, findTarget } from "../shared/design/targets";

/** A target that has a design, as the hosted backend lists them. */
export interface DesignedTarget {
  targetId: string;
  locale?: string;
}

const skipUnless = (ready: boolean, args: Record<string, unknown>) => (ready ? args : "skip");

/** The project's designed targets, live; undefined while loading. */
export function useDesignedTargets(projectId: string | null | undefined): DesignedTarget[] | undefined {
  return useQuery<DesignedTarget[]>("designs:listDesignedTargets", skipUnless(Boolean(projectId), { projectId }));
}

/** The project's art designs (header and search materials), live. */
export function useArtDesigns(projectId: string | null | undefined): unknown[] | undefined {
  return useQuery<unknown[]>("designs:listArtDesigns", skipUnless(Boolean(projectId), { projectId }));
}

/** A stored design document, or null when there is none or it does not parse. */
export function parseBaseDesign(stored: unknown): DesignDocument | null {
  if (stored === null || stored === undefined) return null;
  const parsed = designDocument.safeParse(stored);
  return parsed.success ? parsed.data : null;
}

/** The base design of a target, live; null when it has none or it does not parse. */
export function useBaseDesign(projectId: string | null | undefined, targetId: string | null | undefined): DesignDocument | null | undefined {
  const stored = useQuery<unknown>("designs:getBase", skipUnless(Boolean(projectId && targetId), { projectId, targetId }));
  return stored === undefined ? undefined : parseBaseDesign(stored);
}

/** The other designed targets whose device geometry a design of this target can move to. */
export function compatibleDesignTargets(targetId: string, designed: DesignedTarget[]): { id: string; label: string; locale?: string }[] {
  const target = findTarget(targetId);
  if (!target) return [];
  return designed.flatMap((d) => {
    const other = findTarget(d.targetId);
    if (!other || other.id === target.id || !compatibleTargets(target, other)) return [];
    return [{ id: other.id, label: other.label, ...(d.locale ? { locale: d.locale } : {}) }];
  });
}
