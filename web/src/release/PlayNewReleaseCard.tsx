// The Google Play panel's New release: the bundle, the track and the production rollout share, the
// listing's release notes, a refusal with its remedy, and the Send button.
import type { ReactNode } from "react";
import { openExternal } from "../errors/openExternal";
import { Button } from "../kit/Button";
import { RadioList, SegmentedControl } from "../kit/controls";
import { Card, CardHeader } from "../kit/layout";
import type { PlayReleaseStatus, ReleaseIssue } from "../native/types";
import type { PlayConsoleLinks } from "../shared/stores/consoleLinks";
import { describePlayIssue } from "./describePlayIssue";
import { ReleaseField, ReleaseIssueList } from "./pieces";
import type { Refused } from "./playRollout";
import {
  bundleMeta,
  bundleTitle,
  defaultBundle,
  playTrackOptions,
  productionTopCode,
  rolloutSteps,
  type PlayTrack,
} from "./releaseState";

export interface PlayNewReleaseCardProps {
  status: PlayReleaseStatus;
  links: PlayConsoleLinks | null;
  /** The local build the store does not have yet, offered for upload. */
  localRow: ReactNode;
  bundleCode: number | null;
  chooseBundle: (value: string) => void;
  track: PlayTrack;
  setTrack: (track: PlayTrack) => void;
  percent: number;
  setPercent: (percent: number) => void;
  notesCount: number;
  onEditNotes: () => void;
  issue: { issue: ReleaseIssue; refused: Refused } | null;
  onRetry: (how: unknown) => void;
  busy: "send" | "rollout" | null;
  onSend: () => void;
}

export function PlayNewReleaseCard({
  status,
  links,
  localRow,
  bundleCode,
  chooseBundle,
  track,
  setTrack,
  percent,
  setPercent,
  notesCount,
  onEditNotes,
  issue,
  onRetry,
  busy,
  onSend,
}: PlayNewReleaseCardProps) {
  const top = productionTopCode(status);
  // Production takes only a bundle newer than the one it has: anything else has nothing to send.
  const nothingToSend = track === "production" && bundleCode !== null && bundleCode <= top;
  const chosenOption = playTrackOptions.find((o) => o.value === track);
  return (
    <Card>
      <CardHeader title="New release" />
      {status.bundles.length === 0 ? (
        <>
          {localRow}
          <p className="rl-empty">
            No bundles in Google Play yet
            {links && (
              <Button
                variant="ghost"
                size="sm"
                onClick={() => void openExternal(links.bundles)}
              >
                Play Console
              </Button>
            )}
          </p>
        </>
      ) : (
        <>
          <ReleaseField
            label="Bundle"
            hint="App bundles uploaded to Google Play, newest first."
          >
            {!defaultBundle(status) && (
              <p className="rl-empty">
                Production already has the newest bundle. Upload a new one to
                release it.
              </p>
            )}
            <RadioList
              ariaLabel="Bundle"
              value={bundleCode === null ? "" : String(bundleCode)}
              options={status.bundles
                .slice(0, 5)
                .map((b) => ({
                  value: String(b.versionCode),
                  title: bundleTitle(b.name, b.versionCode),
                  meta: bundleMeta(b, top),
                }))}
              onChange={chooseBundle}
            />
            {localRow}
          </ReleaseField>
          <ReleaseField label="Track">
            <SegmentedControl
              ariaLabel="Track"
              value={track}
              options={playTrackOptions}
              onChange={setTrack}
            />
          </ReleaseField>
          {track === "production" && (
            <ReleaseField
              label="Rollout"
              hint="The share of users who get it first. Raise it later from Tracks."
            >
              <SegmentedControl
                ariaLabel="Rollout"
                size="sm"
                value={String(percent)}
                options={rolloutSteps.map((step) => ({
                  value: String(step),
                  label: `${step}%`,
                }))}
                onChange={(value) => setPercent(Number(value))}
              />
            </ReleaseField>
          )}
          <p className="rl-whats-new">
            What&apos;s new:{" "}
            {notesCount === 0
              ? "none"
              : notesCount === 1
                ? "1 language"
                : `${notesCount} languages`}
            <Button
              variant="ghost"
              size="sm"
              onClick={onEditNotes}
            >
              Edit
            </Button>
          </p>
          {issue && (
            <ReleaseIssueList
              issues={[issue.issue]}
              describe={(i) =>
                describePlayIssue(i, links, issue.refused.kind === "rollout")
              }
              onRetry={onRetry}
              busy={busy !== null}
            />
          )}
          <Button
            disabled={bundleCode === null || nothingToSend}
            loading={busy === "send"}
            {...(bundleCode === null ? { tooltip: "Choose a bundle" } : nothingToSend ? { tooltip: "Production already has this bundle or a newer one" } : {})}
            onClick={onSend}
          >
            Send to {chosenOption?.label}
          </Button>
        </>
      )}
    </Card>
  );
}
