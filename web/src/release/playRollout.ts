// The staged production rollout's changes: their titles and the menu the Rollout button opens.
import type { MenuAction } from "../kit/ContextMenu";
import type { PlayRelease } from "../native/types";
import { nextRolloutStep } from "./releaseState";

export type RolloutAction =
  | { action: "complete" | "halt" | "resume" }
  | { action: "percent"; percent: number };
/** The change a shown issue refused, so that its remedy sends that same change again. */
export type Refused = { kind: "send" } | { kind: "rollout"; change: RolloutAction };

export function rolloutTitle(change: RolloutAction): string {
  switch (change.action) {
    case "complete":
      return "Release to everyone";
    case "halt":
      return "Halt the rollout";
    case "resume":
      return "Resume the rollout";
    default:
      return `Raise to ${change.percent}%`;
  }
}

/** What a staged production release can do next: resume a halted one, else raise, complete or halt it. */
export function rolloutMenu(
  production: PlayRelease | null,
  changeRollout: (change: RolloutAction) => Promise<void>,
): MenuAction[] {
  const next = production ? nextRolloutStep(production) : 100;
  return production?.status === "halted"
    ? [
        {
          label: "Resume",
          run: () => void changeRollout({ action: "resume" }),
        },
        {
          label: "Release to everyone",
          run: () => void changeRollout({ action: "complete" }),
        },
      ]
    : [
        ...(next < 100
          ? [
              {
                label: `Raise to ${next}%`,
                run: () =>
                  void changeRollout({ action: "percent", percent: next }),
              },
            ]
          : []),
        {
          label: "Release to everyone",
          run: () => void changeRollout({ action: "complete" }),
        },
        {
          label: "Halt",
          run: () => void changeRollout({ action: "halt" }),
          separated: true,
          danger: true,
        },
      ];
}
