// The A/B Tests tab's open test: its variants (one to open, a new one to add), submitting it for
// review, starting or stopping it, and its results in Apple Analytics.
import { openExternal } from "../errors/openExternal";
import { Button } from "../kit/Button";
import { Card } from "../kit/layout";
import type { Resource } from "../shared/sync/syncSource";
import type { SelectedPage } from "./assetLibraryModel";
import { LabeledSelect } from "./LabeledSelect";
import { attr, text } from "./resourceFields";

export interface TestVariantsCardProps {
  test: Resource;
  variants: Resource[];
  page: SelectedPage | null;
  busy: boolean;
  name: string;
  resultsPage: string | null;
  onOpenVariant: (treatment: Resource) => Promise<void>;
  addVariant: () => Promise<void>;
  submit: (item: Resource) => Promise<void>;
  startOrStop: (started: boolean) => Promise<void>;
}

export function TestVariantsCard({ test, variants, page, busy, name, resultsPage, onOpenVariant, addVariant, submit, startOrStop }: TestVariantsCardProps) {
  return (
    <Card className="cr-card">
      <h3>{text(attr(test, "name"))}</h3>
      <LabeledSelect
        label="Variants"
        value={page?.kind === "variant" ? page.id : ""}
        onChange={(id) => {
          const v = variants.find((x) => x.id === id);
          if (v) void onOpenVariant(v);
        }}
        options={[{ value: "", label: "Choose a variant" }, ...variants.map((v) => ({ value: v.id!, label: text(attr(v, "name")) }))]}
      />
      <div className="tv-actions">
        <Button variant="secondary" size="sm" disabled={busy || !name.trim() || variants.length >= 3} onClick={() => void addVariant()}>
          Add variant
        </Button>
        <Button variant="secondary" size="sm" disabled={busy} onClick={() => void submit(test)}>
          Submit for Review
        </Button>
        <Button variant="secondary" size="sm" disabled={busy} onClick={() => void startOrStop(true)}>
          Start test
        </Button>
        <Button variant="secondary" size="sm" disabled={busy} onClick={() => void startOrStop(false)}>
          Stop test
        </Button>
        <Button variant="ghost" size="sm" disabled={resultsPage === null} onClick={() => resultsPage && void openExternal(resultsPage)}>
          View results in Apple Analytics
        </Button>
      </div>
    </Card>
  );
}
