// The designs another one can start from: the copy sources among the project's designed targets
// (the one picked in the copy dialog or the empty state, else the first), and the design the
// empty state offers to reuse: the one open before the device changed, else the other fixed
// target's or the copy source's stored design.
import { useEffect, useState, type MutableRefObject } from "react";
import type { BackendClient } from "../../backend/client";
import type { DesignDocument } from "../../shared/design/schema";
import { assembleDesign, type DesignBase } from "../assemble";
import { copySourcesFor, reuseSource } from "./lifecycle";
import type { WorkspaceVariant } from "./targetChoice";
import type { WorkspaceDialog } from "./WorkspaceDialogs";
import { useLive } from "./WorkspaceLifecycle";

export interface ReuseCandidateOptions {
  backend: BackendClient;
  projectId: string;
  variant: WorkspaceVariant;
  targetId: string;
  noDesign: boolean;
  previous: MutableRefObject<DesignDocument | null>;
  dialog: WorkspaceDialog;
}

export function useReuseCandidate({ backend, projectId, variant, targetId, noDesign, previous, dialog }: ReuseCandidateOptions) {
  const header = variant === "header" || variant === "search";
  const [candidate, setCandidate] = useState<DesignDocument | null>(null);
  const designed = useLive<{ targetId: string; locale?: string }[]>(backend, "designs:listDesignedTargets", { projectId }, variant === "screenshots" || header || dialog === "store-preview", []);
  const copySources = copySourcesFor(variant, targetId, designed ?? []);
  // The source picked in the copy dialog or the empty state, else the first.
  const [pickedSource, setPickedSource] = useState<string | null>(null);
  const chosenSource = copySources.find((s) => s.targetId === pickedSource) ?? copySources[0] ?? null;
  const sourceTarget = noDesign ? reuseSource(variant, targetId, previous.current, chosenSource?.targetId ?? null) : null;
  useEffect(() => {
    setCandidate(null);
    if (!sourceTarget) return;
    if (previous.current?.target === sourceTarget && !(variant === "header" || variant === "search")) {
      setCandidate(previous.current);
      return;
    }
    let live = true;
    backend
      .query<DesignBase | null>("designs:getBase", { projectId, target: sourceTarget })
      .then((found) => live && found && setCandidate(assembleDesign(found, undefined, new Map()).document))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [backend, projectId, sourceTarget, variant, previous]);
  return { candidate, designed, copySources, chosenSource, setPickedSource };
}

export type ReuseCandidate = ReturnType<typeof useReuseCandidate>;
