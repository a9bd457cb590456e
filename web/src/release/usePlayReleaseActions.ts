// The Google Play panel's release actions: sending a bundle to a track and changing the staged
// production rollout, each confirmed, recorded as a run, and answered with a refusal's remedy.
import { useState } from "react";
import { useBackend } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { client } from "../native/client";
import type { PlayRelease, PlayReleaseOutcome, PlayReleaseStatus, ReleaseIssue } from "../native/types";
import { confirmAction } from "../shared/ui/versionText";
import { recordAction } from "../shared/sync/syncRuns";
import type { PlayRetry } from "./describePlayIssue";
import { rolloutTitle, type Refused, type RolloutAction } from "./playRollout";
import { bundleTitle, playTrackLabel, releaseDescription, type PlayTrack } from "./releaseState";

export interface PlayReleaseActionsOptions {
  projectId: string;
  credential: string | null | undefined;
  packageName: string;
  status: PlayReleaseStatus | null;
  production: PlayRelease | null;
  bundleCode: number | null;
  track: PlayTrack;
  percent: number;
  notes: { locale: string; text: string }[];
  setStatus: (status: PlayReleaseStatus) => void;
  noteRelease: () => void;
}

export function usePlayReleaseActions({
  projectId,
  credential,
  packageName,
  status,
  production,
  bundleCode,
  track,
  percent,
  notes,
  setStatus,
  noteRelease,
}: PlayReleaseActionsOptions) {
  const backend = useBackend();
  const [issue, setIssue] = useState<{
    issue: ReleaseIssue;
    refused: Refused;
  } | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [busy, setBusy] = useState<"send" | "rollout" | null>(null);

  const apply = (
    outcome: PlayReleaseOutcome,
    refused: Refused,
    done: string,
  ) => {
    if (outcome.status) setStatus(outcome.status);
    setIssue(
      outcome.released || !outcome.issue
        ? null
        : { issue: outcome.issue, refused },
    );
    if (outcome.released) {
      setSuccess(done);
      noteRelease();
    }
  };
  const journal = (
    command: () => Promise<PlayReleaseOutcome>,
    summaryText: string,
  ) =>
    recordAction(
      backend,
      { projectId, kind: "release_build", provider: "google_play" },
      command,
      (o) =>
        o.released
          ? { summary: summaryText }
          : { error: o.issue?.detail || "Refused" },
    );

  const send = async (retry?: PlayRetry) => {
    const bundle = status?.bundles.find((b) => b.versionCode === bundleCode);
    if (!credential || !packageName || !bundle) return;
    const title = bundleTitle(bundle.name, bundle.versionCode);
    const label = playTrackLabel(track);
    const stagedSend = track === "production" && percent < 100;
    if (!retry) {
      const message =
        track === "internal"
          ? "Internal testers get it within minutes."
          : stagedSend
            ? `${percent}% of users get it once Google has reviewed it.`
            : "Google reviews it before it goes out.";
      if (
        !(await confirmAction({
          title: `Send ${title} to ${label}?`,
          message,
          confirmLabel: "Send",
        }))
      )
        return;
    }
    setBusy("send");
    setActionError(null);
    setSuccess(null);
    try {
      const asDraft = retry === "draft";
      const outcome = await journal(
        () =>
          client.releasePlayBundle({
            credentialId: credential,
            packageName,
            track,
            versionCode: bundle.versionCode,
            ...(stagedSend ? { rolloutPercent: percent } : {}),
            asDraft,
            saveWithoutReview: retry === "withoutReview",
            releaseNotes: notes,
          }),
        asDraft
          ? `${title} saved as a draft on ${label}`
          : `${title} sent to ${label}`,
      );
      apply(
        outcome,
        { kind: "send" },
        asDraft
          ? `${title} saved as a draft on ${label}.`
          : retry === "withoutReview"
            ? `${title} is ready on ${label}. Send it from Publishing overview.`
            : `${title} sent to ${label}.`,
      );
    } catch (failure) {
      setActionError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  const changeRollout = async (
    change: RolloutAction,
    saveWithoutReview = false,
  ) => {
    if (!credential || !packageName || !production) return;
    const description = releaseDescription(production);
    const title = rolloutTitle(change);
    if (!saveWithoutReview) {
      const halt = change.action === "halt";
      if (
        !(await confirmAction({
          title: `${title}?`,
          message: description,
          confirmLabel: halt ? "Halt" : "Confirm",
          destructive: halt,
        }))
      )
        return;
    }
    setBusy("rollout");
    setActionError(null);
    try {
      const outcome = await journal(
        () =>
          client.updatePlayRollout({
            credentialId: credential,
            packageName,
            action: change.action,
            ...(change.action === "percent" ? { percent: change.percent } : {}),
            saveWithoutReview,
          }),
        `${description}: ${title.toLowerCase()}`,
      );
      apply(
        outcome,
        { kind: "rollout", change },
        `${description}: ${title.toLowerCase()}.`,
      );
    } catch (failure) {
      setActionError(failureMessage(failure));
    } finally {
      setBusy(null);
    }
  };

  // A refused rollout change is sent again as that change; it never becomes a new release.
  const retry = (how: unknown) => {
    if (!issue) return;
    if (issue.refused.kind === "rollout") {
      if (how === "withoutReview")
        void changeRollout(issue.refused.change, true);
      return;
    }
    void send(how as PlayRetry);
  };

  return {
    issue,
    success,
    dismissSuccess: () => setSuccess(null),
    actionError,
    dismissError: () => setActionError(null),
    busy,
    send,
    changeRollout,
    retry,
  };
}
