// The Google Play panel's Tracks: the standard tracks and any other with releases, each with its
// shown release, a draft waiting beside it and its badge; a staged production release's Rollout.
import { openExternal } from "../errors/openExternal";
import { AndroidIcon } from "../shared/ui/icons";
import { Button } from "../kit/Button";
import { Card, CardHeader } from "../kit/layout";
import { Badge } from "../kit/status";
import type { PlayRelease, PlayReleaseStatus } from "../native/types";
import type { PlayConsoleLinks } from "../shared/stores/consoleLinks";
import {
  playTrackLabel,
  releaseBadge,
  releaseDescription,
  shownRelease,
  waitingDraft,
} from "./releaseState";

const STANDARD_TRACKS = ["production", "beta", "alpha", "internal"];

export interface PlayTracksCardProps {
  status: PlayReleaseStatus;
  production: PlayRelease | null;
  links: PlayConsoleLinks | null;
  rolloutBusy: boolean;
  onLink: () => void;
  /** Opens the rollout menu at a point below the Rollout button. */
  onRolloutMenu: (at: { x: number; y: number }) => void;
}

export function PlayTracksCard({ status, production, links, rolloutBusy, onLink, onRolloutMenu }: PlayTracksCardProps) {
  const staged =
    production?.status === "inProgress" || production?.status === "halted";
  const tracks = [
    ...STANDARD_TRACKS.map(
      (name) =>
        status.tracks.find((t) => t.track === name) ?? {
          track: name,
          releases: [],
        },
    ),
    ...status.tracks.filter(
      (t) => !STANDARD_TRACKS.includes(t.track) && t.releases.length > 0,
    ),
  ];
  return (
    <Card>
      <CardHeader
        icon={<AndroidIcon size={18} />}
        title="Tracks"
        hint="Review status is shown in Play Console."
        {...(links && !links.exact
          ? {
              actions: (
                <Button
                  variant="ghost"
                  size="sm"
                  onClick={onLink}
                >
                  Link Play Console
                </Button>
              ),
            }
          : {})}
      />
      <ul className="rl-play-tracks">
        {tracks.map((t) => {
          const shown = shownRelease(t);
          const draft = waitingDraft(t);
          const badge = releaseBadge(shown);
          return (
            <li
              key={t.track}
              className="rl-play-track"
              aria-label={playTrackLabel(t.track)}
            >
              <span className="rl-play-track-name">
                {playTrackLabel(t.track)}
              </span>
              <span className="rl-play-track-release">
                {releaseDescription(shown)}
                {draft && shown && ` · Draft: ${releaseDescription(draft)}`}
              </span>
              {t.track === "production" && staged && (
                <Button
                  variant="secondary"
                  size="sm"
                  loading={rolloutBusy}
                  onClick={(e) => {
                    const rect = (
                      e.currentTarget as HTMLElement
                    ).getBoundingClientRect();
                    onRolloutMenu({ x: rect.left, y: rect.bottom });
                  }}
                >
                  Rollout
                </Button>
              )}
              <Badge tone={badge.tone}>{badge.label}</Badge>
              {links && (
                <Button
                  variant="ghost"
                  size="sm"
                  aria-label={`Open in Play Console: ${playTrackLabel(t.track)}`}
                  onClick={() => void openExternal(links.track(t.track))}
                >
                  Open in Play Console
                </Button>
              )}
            </li>
          );
        })}
      </ul>
    </Card>
  );
}
