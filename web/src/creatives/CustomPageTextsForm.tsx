// A custom page language's own texts: the promotional text, the deep link and the search keywords,
// saved together, with submitting the page for review and showing or hiding it.
import type { Dispatch, SetStateAction } from "react";
import { Button } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { Field, TextArea, TextInput } from "../kit/inputs";
import type { Resource } from "../shared/sync/syncSource";
import type { SelectedPage } from "./assetLibraryModel";
import { attr, text } from "./resourceFields";

export interface CustomPageTextsFormProps {
  page: SelectedPage;
  busy: boolean;
  promo: string;
  setPromo: (promo: string) => void;
  deepLink: string;
  setDeepLink: (deepLink: string) => void;
  keywords: Resource[];
  selectedKeywords: string[];
  setSelectedKeywords: Dispatch<SetStateAction<string[]>>;
  listedVisible: boolean;
  saveCustomLanguage: () => Promise<void>;
  submit: (item: Resource) => Promise<void>;
  toggleVisible: () => Promise<void>;
}

export function CustomPageTextsForm({
  page,
  busy,
  promo,
  setPromo,
  deepLink,
  setDeepLink,
  keywords,
  selectedKeywords,
  setSelectedKeywords,
  listedVisible,
  saveCustomLanguage,
  submit,
  toggleVisible,
}: CustomPageTextsFormProps) {
  return (
    <div className="cr-stack">
      <Field label="Promotional text">
        <TextArea value={promo} maxLength={170} onChange={(e) => setPromo(e.target.value)} />
      </Field>
      <Field label="Deep link">
        <TextInput value={deepLink} onChange={(e) => setDeepLink(e.target.value)} />
      </Field>
      <fieldset className="cr-keywords">
        <legend>Search keywords</legend>
        {keywords.map((k) => (
          <Checkbox
            key={k.id}
            label={text(attr(k, "keyword"))}
            checked={selectedKeywords.includes(k.id!)}
            onChange={(on) => setSelectedKeywords((ids) => (on ? [...ids, k.id!] : ids.filter((id) => id !== k.id)))}
          />
        ))}
      </fieldset>
      <div className="tv-actions">
        <Button disabled={busy} onClick={() => void saveCustomLanguage()}>
          Save
        </Button>
        <Button variant="secondary" disabled={busy} onClick={() => void submit(page.reviewItem)}>
          Submit for Review
        </Button>
        <Button variant="secondary" disabled={busy} onClick={() => void toggleVisible()}>
          {listedVisible ? "Hide page" : "Make page visible"}
        </Button>
      </div>
    </div>
  );
}
