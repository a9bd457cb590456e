// The form of one App Store language: its head, the text fields with their counters, the links with
// their hints, and What's New (held back before the first release).
import type { ReactNode } from "react";
import { Checkbox } from "../kit/controls";
import type { ListingLocale } from "../native/types";
import type { ListingField } from "../shared/stores/listingRules";
import { CounterField, CounterTextArea } from "./listingPieces";

export interface AscListingFieldsProps {
  /** The form's head (ListingFormHead). */
  head: ReactNode;
  draft: ListingLocale;
  errorOf: (field: keyof ListingLocale) => string | undefined;
  /** A counter's minimum, where it may be judged. */
  atLeast: (min: number) => { min?: number };
  supportHint: ReactNode;
  marketingHint: ReactNode;
  /** Whether the languages share their links; null with one language. */
  sameLinks: { shared: boolean; onChange: (on: boolean) => void } | null;
  firstVersion: boolean;
  onChange: (field: ListingField, value: string) => void;
}

export function AscListingFields({ head, draft, errorOf, atLeast, supportHint, marketingHint, sameLinks, firstVersion, onChange }: AscListingFieldsProps) {
  return (
    <section className="st-form" aria-label="apple-listing-fields" id="apple-listing-fields">
      {head}
      <div className="st-form-row">
        <CounterField label="Name" value={draft.name} {...atLeast(2)} max={30} error={errorOf("name")} onChange={(v) => onChange("name", v)} />
        <CounterField label="Subtitle" value={draft.subtitle} max={30} error={errorOf("subtitle")} onChange={(v) => onChange("subtitle", v)} />
      </div>
      <CounterTextArea label="Promotional text" rows={3} max={170} value={draft.promotionalText} error={errorOf("promotionalText")} onChange={(v) => onChange("promotionalText", v)} />
      <CounterTextArea label="Description" rows={9} {...atLeast(10)} max={4000} value={draft.description} error={errorOf("description")} onChange={(v) => onChange("description", v)} />
      <CounterField label="Keywords" value={draft.keywords} max={100} error={errorOf("keywords")} onChange={(v) => onChange("keywords", v)} />
      <CounterField label="Support URL" value={draft.supportUrl} error={errorOf("supportUrl")} footer={supportHint} onChange={(v) => onChange("supportUrl", v)} />
      <CounterField label="Marketing URL" value={draft.marketingUrl} error={errorOf("marketingUrl")} footer={marketingHint} onChange={(v) => onChange("marketingUrl", v)} />
      {sameLinks && <Checkbox label="Same links in every language" checked={sameLinks.shared} onChange={sameLinks.onChange} />}
      <CounterTextArea
        label="What’s new"
        rows={5}
        max={4000}
        value={draft.whatsNew}
        disabled={firstVersion}
        error={errorOf("whatsNew")}
        {...(firstVersion ? { hint: "Only for updates after the first version." } : {})}
        onChange={(v) => onChange("whatsNew", v)}
      />
    </section>
  );
}
