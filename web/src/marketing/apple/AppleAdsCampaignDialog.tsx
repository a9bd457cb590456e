import { useId, useState } from "react";
import { Dialog, Field, Section, SegmentedControl, Select, TextInput } from "../../kit";
import { CheckboxGroup, FormFooter } from "../pieces";
import { limitText } from "../format";
import type { AdCampaignRecord, StoredKeyword } from "../records";
import { KeywordListEditor } from "./KeywordListEditor";
import { COUNTRIES, PLACEMENTS, budgetProblem, checkDialog, initialDialogValues, type DialogValues, type Placement } from "./appleAds";

export interface AppleAdsCampaignDialogProps {
  projectName: string;
  appId: string;
  currency: string;
  record: AdCampaignRecord<unknown> | null;
  keywords: StoredKeyword[] | null;
  limitMicros: number;
  error: string | null;
  saving: boolean;
  onClose: () => void;
  onSave: (values: DialogValues) => void;
}

export function AppleAdsCampaignDialog(props: AppleAdsCampaignDialogProps) {
  const { projectName, appId, currency, record, keywords, limitMicros, error, saving, onClose, onSave } = props;
  const [values, setValues] = useState<DialogValues>(() => initialDialogValues(projectName, record, keywords ?? undefined));
  const set = (patch: Partial<DialogValues>) => setValues((v) => ({ ...v, ...patch }));
  const problem = checkDialog(values, limitMicros);
  const message = problem ?? error;
  const messageId = useId();
  // The footer's message, when it is about the budget, is that field's error too.
  const budgetInvalid = problem !== null && problem === budgetProblem(values.budget, limitMicros);
  const limit = limitText(limitMicros);
  const negatives = values.negativeKeywords.length;

  const footer = (
    <FormFooter
      message={message}
      messageId={messageId}
      saving={saving}
      primary={record ? "Save" : "Create paused"}
      primaryDisabled={problem !== null}
      onCancel={onClose}
      onPrimary={() => onSave({ ...values, name: values.name.trim() })}
    />
  );
  return (
    <Dialog title={record ? record.name : "New campaign"} size="lg" dismissable={!saving} closeOnBackdrop={!saving} onClose={onClose} footer={footer}>
      <div className="mk-form">
        <div className="mk-grid-3">
          <Field label="Name" className="mk-span-2">
            <TextInput maxLength={200} value={values.name} onChange={(e) => set({ name: e.target.value })} />
          </Field>
          <Field label="App Store ID" hint="Set by the project's App Store connection.">
            <TextInput value={appId} disabled readOnly />
          </Field>
        </div>
        <div className="mk-grid-3">
          <Field label={`Daily budget (${currency})`} hint={`Most it can spend per day. The project limit is ${limit} ${currency}.`}>
            <TextInput
              type="number"
              min={0.01}
              step={0.01}
              value={values.budget}
              aria-invalid={budgetInvalid || undefined}
              aria-describedby={budgetInvalid ? messageId : undefined}
              onChange={(e) => set({ budget: e.target.value })}
            />
          </Field>
          <Field label={`Default bid (${currency})`} hint="Price per tap for keywords without their own bid.">
            <TextInput type="number" min={0.01} step={0.01} value={values.defaultBid} onChange={(e) => set({ defaultBid: e.target.value })} />
          </Field>
          <Field label="Bidding">
            <SegmentedControl
              ariaLabel="Bidding"
              value={values.autoBidding ? "auto" : "manual"}
              onChange={(v) => set({ autoBidding: v === "auto" })}
              options={[
                { value: "manual", label: "Manual", description: "You set the bids." },
                { value: "auto", label: "Auto", description: "Apple bids toward your target cost per install." },
              ]}
            />
          </Field>
          {values.autoBidding && (
            <Field label={`Target CPI (${currency})`} hint="Average cost per install to aim for.">
              <TextInput type="number" min={0.01} step={0.01} value={values.targetCpi} onChange={(e) => set({ targetCpi: e.target.value })} />
            </Field>
          )}
        </div>
        <CheckboxGroup label="Countries" hint="The app must be available there." options={COUNTRIES} chosen={values.countries} columns={3} onChange={(countries) => set({ countries })} />
        <Field label="Keywords" hint="Broad also matches close variants. Exact matches only the term.">
          <KeywordListEditor label="Keyword" keywords={values.keywords} withBids currency={currency} onChange={(k) => set({ keywords: k })} />
        </Field>
        <Section title={`Negative keywords${negatives > 0 ? ` (${negatives})` : ""}`} hint="Searches the ad never shows for." collapsible defaultOpen={false}>
          <KeywordListEditor label="Negative keyword" keywords={values.negativeKeywords} withBids={false} currency={currency} onChange={(k) => set({ negativeKeywords: k })} />
        </Section>
        <Section title="Advanced" collapsible defaultOpen={false}>
          <Field label="Placement" hint="Keywords only apply to Search results.">
            <Select value={values.placement} onChange={(e) => set({ placement: e.target.value as Placement })}>
              {(Object.keys(PLACEMENTS) as Placement[]).map((p) => (
                <option key={p} value={p}>
                  {PLACEMENTS[p].label}
                </option>
              ))}
            </Select>
          </Field>
        </Section>
      </div>
    </Dialog>
  );
}
