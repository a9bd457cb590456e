// The choices of a publish: its languages, those whose screenshots render in their own words, and
// whether the designed screenshots replace the store's. The store's name is a parameter.
import { SegmentedControl, ToggleChip } from "../kit/controls";
import { Notice } from "../kit/status";
import type { ScreenshotMode } from "./publishRules";

export function PublishLocalePicker({
  locales,
  selected,
  names,
  onToggle,
  replacing,
  primary,
  screenshotLocales,
  onToggleScreenshots,
  imageNoun,
  untranslatedNoun = imageNoun,
  untranslated,
}: {
  locales: readonly string[];
  selected: readonly string[];
  names: (code: string) => string;
  onToggle: (code: string) => void;
  replacing: boolean;
  primary: string;
  screenshotLocales: readonly string[];
  onToggleScreenshots: (code: string) => void;
  imageNoun: string;
  /** What the warning about untranslated languages names; `imageNoun` when not given. */
  untranslatedNoun?: string;
  /** Selected languages whose designs have their own content but are not sent with their own images. */
  untranslated: readonly string[];
}) {
  return (
    <>
      <section className="st-publish-section" aria-label="Languages">
        <h3>Languages</h3>
        <div className="st-chips">
          {locales.map((code) => (
            <ToggleChip key={code} on={selected.includes(code)} onClick={() => onToggle(code)}>
              {names(code)}
            </ToggleChip>
          ))}
        </div>
      </section>
      {replacing && (
        <section className="st-publish-section" aria-label="Localized screenshots">
          <h3>Localized screenshots</h3>
          <p className="st-hint">
            Other languages use the {names(primary)} {imageNoun}.
          </p>
          <div className="st-chips">
            {selected.map((code) => (
              <ToggleChip
                key={code}
                on={code === primary || screenshotLocales.includes(code)}
                disabled={code === primary}
                onClick={() => onToggleScreenshots(code)}
              >
                {names(code)}
              </ToggleChip>
            ))}
          </div>
          {untranslated.length > 0 && (
            <Notice tone="warning">
              {untranslated.map(names).join(", ")}: translated {untranslatedNoun} will not be sent. Turn {untranslated.length > 1 ? "them" : "it"} on to
              include.
            </Notice>
          )}
        </section>
      )}
    </>
  );
}

export function ScreenshotModePicker({
  store,
  live,
  designed,
  mode,
  onChange,
  tooFew,
}: {
  store: string;
  live?: number | undefined;
  designed: number;
  mode: ScreenshotMode;
  onChange: (mode: ScreenshotMode) => void;
  tooFew: string | null;
}) {
  return (
    <section className="st-publish-section" aria-label="Screenshots">
      <h3>Screenshots</h3>
      {designed === 0 ? (
        <p className="st-hint">{live ? `The ${live} screenshots on ${store} stay as they are.` : `Screenshots on ${store} stay as they are.`}</p>
      ) : (
        <>
          <SegmentedControl<ScreenshotMode>
            ariaLabel="Screenshots"
            value={mode}
            onChange={onChange}
            options={[
              { value: "keep", label: live !== undefined ? `Keep current (${live})` : "Keep current", description: `Publish texts only. ${store} keeps its screenshots.` },
              { value: "replace", label: `Replace with ${designed} designed`, description: "Upload the screenshots designed in Talvoy instead." },
            ]}
          />
          <p className="st-hint">{mode === "keep" ? `Publish texts only. ${store} keeps its screenshots.` : "Upload the screenshots designed in Talvoy instead."}</p>
          {mode === "replace" && tooFew && <Notice tone="warning">{tooFew}</Notice>}
        </>
      )}
    </section>
  );
}
