import { useState } from "react";
import { Dialog, Field, HelpHint, Select, TextInput } from "../../kit";
import { CheckIcon } from "../../kit/icons";
import { CheckboxGroup, FormFooter } from "../pieces";
import type { MarketingAsset } from "../records";
import { AdTextListEditor } from "./AdTextListEditor";
import {
  adImageFormats,
  googleAdsLanguages,
  googleAdsLocations,
  googleAdsProblems,
  submittedDraft,
  validateGoogleAdsForm,
  type GoogleAdsFormDraft,
  type ImageFormat,
} from "./googleAds";

export interface GoogleAdsCampaignFormProps {
  title: string | null;
  appId: string;
  currency: string;
  initial: GoogleAdsFormDraft;
  assets: readonly MarketingAsset[];
  error: string | null;
  saving: boolean;
  onClose: () => void;
  onSubmit: (draft: GoogleAdsFormDraft) => void;
}

const TILES = 24;

export function GoogleAdsCampaignForm({ title, appId, currency, initial, assets, error, saving, onClose, onSubmit }: GoogleAdsCampaignFormProps) {
  const [draft, setDraft] = useState(initial);
  const set = (patch: Partial<GoogleAdsFormDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const problem = validateGoogleAdsForm(draft);
  // Each field shows what is wrong with it, as the footer shows the first of them.
  const problems = googleAdsProblems(draft);
  const message = problem ?? error;

  const toggleImage = (assetId: string) =>
    set({
      images: draft.images.some((i) => i.assetId === assetId)
        ? draft.images.filter((i) => i.assetId !== assetId)
        : [...draft.images, { assetId, format: "square" }],
    });
  const setFormat = (assetId: string, format: ImageFormat) => set({ images: draft.images.map((i) => (i.assetId === assetId ? { ...i, format } : i)) });

  const footer = (
    <FormFooter
      message={message}
      saving={saving}
      primary={title === null ? "Create paused" : "Save"}
      primaryDisabled={problem !== null}
      onCancel={onClose}
      onPrimary={() => onSubmit(submittedDraft(draft))}
    />
  );
  const heading =
    title === null ? (
      "New campaign"
    ) : (
      <>
        {title} <HelpHint text="Saving replaces the ad's text and images." />
      </>
    );

  return (
    <Dialog title={heading} size="lg" dismissable={!saving} closeOnBackdrop={!saving} onClose={onClose} footer={footer}>
      <div className="mk-form">
        <div className="mk-grid-5">
          <Field label="Name" error={problems.name}>
            <TextInput maxLength={200} value={draft.name} onChange={(e) => set({ name: e.target.value })} />
          </Field>
          <Field label="App Store ID" hint="Set by the project's App Store connection.">
            <TextInput value={appId} disabled readOnly />
          </Field>
          <Field label={`Daily budget (${currency})`} error={problems.budget}>
            <TextInput type="number" min={0.01} step={0.01} value={draft.budget} onChange={(e) => set({ budget: e.target.value })} />
          </Field>
          <Field label={`Target CPI (${currency})`} hint="Average cost per install to aim for." error={problems.targetCpi}>
            <TextInput type="number" min={0.01} step={0.01} value={draft.targetCpi} onChange={(e) => set({ targetCpi: e.target.value })} />
          </Field>
          <Field label="Goal" hint="Can't be changed.">
            <TextInput value="iOS installs" disabled readOnly />
          </Field>
        </div>
        <div className="mk-grid-2">
          <CheckboxGroup label="Locations" hint="Pick at least one." options={googleAdsLocations} chosen={draft.locationIds} columns={2} error={problems.locations} onChange={(locationIds) => set({ locationIds })} />
          <CheckboxGroup label="Languages" hint="Pick at least one." options={googleAdsLanguages} chosen={draft.languageIds} columns={2} error={problems.languages} onChange={(languageIds) => set({ languageIds })} />
        </div>
        <div className="mk-grid-2">
          <AdTextListEditor label="Headlines" itemLabel="Headline" items={draft.headlines} maxLength={30} error={problems.headlines} onChange={(headlines) => set({ headlines })} />
          <AdTextListEditor label="Descriptions" itemLabel="Description" items={draft.descriptions} maxLength={90} error={problems.descriptions} onChange={(descriptions) => set({ descriptions })} />
        </div>
        <section className="mk-group" aria-label="Images">
          <div className="tv-field-label-row">
            <span className="tv-field-label">Images</span>
            <HelpHint text="Optional. Each image is fitted to the chosen ratio with a blurred fill." />
          </div>
          {assets.length === 0 ? (
            <p className="mk-muted">No images in this project</p>
          ) : (
            <div className="mk-tiles">
              {assets.slice(0, TILES).map((asset) => {
                const chosen = draft.images.find((i) => i.assetId === asset.assetId);
                return (
                  <div className="mk-tile" key={asset.assetId}>
                    <button
                      type="button"
                      className={chosen ? "mk-tile-button is-on" : "mk-tile-button"}
                      aria-pressed={Boolean(chosen)}
                      aria-label={asset.name}
                      title={asset.name}
                      onClick={() => toggleImage(asset.assetId)}
                    >
                      <img src={asset.url} alt="" />
                      {chosen && (
                        <span className="mk-tile-check">
                          <CheckIcon size={12} />
                        </span>
                      )}
                    </button>
                    <span className="mk-tile-name">{asset.name}</span>
                    {chosen && (
                      <Select aria-label="Format" selectSize="sm" value={chosen.format} onChange={(e) => setFormat(asset.assetId, e.target.value as ImageFormat)}>
                        {adImageFormats.map((f) => (
                          <option key={f.key} value={f.key}>
                            {`${f.label} · ${f.width}×${f.height}`}
                          </option>
                        ))}
                      </Select>
                    )}
                  </div>
                );
              })}
            </div>
          )}
        </section>
      </div>
    </Dialog>
  );
}
