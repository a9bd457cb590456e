// The form of one Google Play language: its head, the text fields with their counters, the video
// link with the way to make a video, and the release notes kept for the next release.
import type { ReactNode } from "react";
import type { PlayListingLocale } from "../../backend/storeRecords";
import { Button } from "../../kit/Button";
import type { PlayField } from "../../shared/stores/playListingRules";
import { CounterField, CounterTextArea } from "../listingPieces";

export interface PlayListingFieldsProps {
  /** The form's head (ListingFormHead). */
  head: ReactNode;
  draft: PlayListingLocale;
  errorOf: (field: PlayField) => string | undefined;
  /** A counter's minimum, where it may be judged. */
  atLeast: (min: number) => { min?: number };
  onCreateVideo: () => void;
  onChange: (field: PlayField, value: string) => void;
}

export function PlayListingFields({ head, draft, errorOf, atLeast, onCreateVideo, onChange }: PlayListingFieldsProps) {
  return (
    <section className="st-form" aria-label="play-listing-fields">
      {head}
      <CounterField label="Title" value={draft.title} {...atLeast(2)} max={30} error={errorOf("title")} onChange={(v) => onChange("title", v)} />
      <CounterTextArea label="Short description" rows={2} {...atLeast(1)} max={80} value={draft.shortDescription} error={errorOf("shortDescription")} onChange={(v) => onChange("shortDescription", v)} />
      <CounterTextArea label="Full description" rows={9} {...atLeast(10)} max={4000} value={draft.fullDescription} error={errorOf("fullDescription")} onChange={(v) => onChange("fullDescription", v)} />
      <CounterField
        label="YouTube video URL"
        value={draft.video}
        error={errorOf("video")}
        hint="Public or unlisted YouTube video, with embedding enabled and ads disabled."
        footer={
          <Button variant="ghost" size="sm" onClick={onCreateVideo}>
            Create video
          </Button>
        }
        onChange={(v) => onChange("video", v)}
      />
      <CounterTextArea
        label="Release notes"
        rows={4}
        max={500}
        value={draft.releaseNotes}
        error={errorOf("releaseNotes")}
        hint="Kept as a draft. Google Play sends them with your next release, not with the listing."
        onChange={(v) => onChange("releaseNotes", v)}
      />
    </section>
  );
}
