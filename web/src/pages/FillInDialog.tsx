import { useState } from "react";
import { useAction } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { Button } from "../kit/Button";
import { Checkbox, ToggleChip } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea } from "../kit/inputs";
import { loadDrawableImage } from "../project/public";
import type { UiProject } from "../store/uiStore";
import type { SiteState } from "./siteSaving";
import type { ProjectAsset, ProjectStores } from "./siteImages";
import {
  FILL_PART_LABELS,
  applyFillIn,
  dominantColor,
  filledParts,
  rankedScreenshots,
  type FillInAnswer,
  type FillPart,
} from "./siteFillIn";

/** Wish chips: a label and the text it adds to the wishes. */
export const WISHES: readonly [string, string][] = [
  [
    "Ad landing page",
    "This page is where ads send people. Open with a promise of at most seven words. Let the subheadline name the problem and how the app solves it. Lead every feature with the benefit, not the function. Use the questions to answer the doubts people have before they download: price, privacy, what they need to start. Close with one direct line that asks them to download now. Keep every sentence short so it reads well on a phone.",
  ],
  [
    "Rank in Google",
    "Help this page rank in Google. Choose one main phrase people type when they look for an app like this, and use it naturally in the headline, the search title and the search description. Phrase the questions the way people type them into a search box. Give each section a clear heading that says what it is about. Never stuff keywords or repeat the phrase where it reads badly; write for people first.",
  ],
  [
    "Premium and minimal",
    "Make the page feel premium and calm. Use very few words. Show three or four features at most. No exclamation marks and no superlatives. Prefer quiet confidence to selling.",
  ],
  [
    "Friendly and warm",
    "Write in a friendly, warm voice, as one person talking to another. Use everyday words and short sentences. Sound helpful, never pushy.",
  ],
  [
    "Trust and privacy",
    "Build trust. Say plainly how the app handles data, but only what the facts given here support; never claim encryption, certifications or practices that are not stated. Add a question about privacy and answer it honestly from the input.",
  ],
  [
    "For families",
    "Write for parents. Explain what the app gives a family and which ages it suits. Mention ads and purchases only as the input describes them; if the input says nothing, say nothing.",
  ],
  [
    "For professionals",
    "Write for professionals. Focus on time saved, the workflows the app fits into and how it works with other tools, only as the input describes them. Keep the tone precise and businesslike.",
  ],
  [
    "Game",
    "This is a game. Lead with what makes playing it fun: the core loop, the challenge, the feeling. Use only gameplay hooks that the input supports, and never make up modes, levels, rewards or claims about players.",
  ],
];

function addWish(text: string, wish: string): string {
  return text.trim() ? `${text.trim()}\n\n${wish}` : wish;
}

function removeWish(text: string, wish: string): string {
  return text
    .replace(wish, "")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

/** The logo drawn at 24 × 24 and its dominant colour; nothing when it cannot be read. */
async function logoColor(url: string): Promise<string | undefined> {
  try {
    const image = await loadDrawableImage(url);
    const canvas = document.createElement("canvas");
    canvas.width = 24;
    canvas.height = 24;
    const context = canvas.getContext("2d");
    if (!context) return undefined;
    context.drawImage(image, 0, 0, 24, 24);
    return dominantColor(context.getImageData(0, 0, 24, 24).data);
  } catch {
    return undefined;
  }
}

export function FillInDialog(props: {
  project: UiProject;
  state: SiteState;
  locale: string;
  assets: readonly ProjectAsset[];
  stores: ProjectStores;
  onFill: (next: SiteState) => void;
  onClose: () => void;
}) {
  const generate = useAction<FillInAnswer>("ai/siteCopy:generateSite");
  const filled = filledParts(props.state, props.locale);
  const [ticked, setTicked] = useState<Set<FillPart>>(
    () =>
      new Set(
        (Object.keys(FILL_PART_LABELS) as FillPart[]).filter(
          (p) => !filled.has(p),
        ),
      ),
  );
  const [wishes, setWishes] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      const ranked = rankedScreenshots(props.assets, props.locale);
      const color =
        ticked.has("look") && props.project.logoUrl
          ? await logoColor(props.project.logoUrl)
          : undefined;
      const description = props.project.description?.trim();
      const answer = await generate({
        projectId: props.project.id,
        projectName: props.project.name,
        locale: props.locale,
        ...(props.project.brief ? { brief: props.project.brief } : {}),
        ...(description ? { storeDescription: description } : {}),
        ...(wishes.trim() ? { instructions: wishes.trim() } : {}),
        ...(color ? { logoColor: color } : {}),
        screenshotCount: props.assets.filter((a) => a.kind === "screenshot")
          .length,
        imageAssetIds: ranked.slice(0, 8).map((a) => a.assetId),
      });
      if (!answer || !Array.isArray(answer.sections))
        throw new Error("AI returned an invalid answer. Please try again.");
      props.onFill(
        applyFillIn(props.state, answer, ticked, {
          locale: props.locale,
          assets: props.assets,
          ranked,
          stores: props.stores,
        }),
      );
    } catch (e) {
      setError(failureMessage(e));
      setBusy(false);
    }
  };

  return (
    <Dialog
      title="Fill in with AI"
      size="lg"
      dismissable={!busy}
      onClose={props.onClose}
      footer={
        <>
          {error && <span className="pages-warning">{error}</span>}
          <Button variant="secondary" disabled={busy} onClick={props.onClose}>
            Cancel
          </Button>
          <Button
            disabled={busy || ticked.size === 0}
            onClick={() => void run()}
          >
            Generate
          </Button>
        </>
      }
    >
      {filled.size > 0 && (
        <p className="pages-note">
          You changed some parts. Tick the ones AI may replace.
        </p>
      )}
      {(Object.keys(FILL_PART_LABELS) as FillPart[]).map((part) => (
        <Checkbox
          key={part}
          checked={ticked.has(part)}
          label={
            filled.has(part)
              ? `${FILL_PART_LABELS[part]} · ${ticked.has(part) ? "replace" : "keep mine"}`
              : FILL_PART_LABELS[part]
          }
          onChange={(on) =>
            setTicked((current) => {
              const next = new Set(current);
              if (on) next.add(part);
              else next.delete(part);
              return next;
            })
          }
        />
      ))}
      <Field
        label="Wishes"
        hint="Optional. Guides all the texts. Click a chip to add it."
      >
        <TextArea
          rows={9}
          value={wishes}
          onChange={(e) => setWishes(e.target.value)}
        />
      </Field>
      <div className="pages-row">
        {WISHES.map(([label, text]) => {
          const on = wishes.includes(text);
          return (
            <ToggleChip
              key={label}
              on={on}
              onClick={() =>
                setWishes(on ? removeWish(wishes, text) : addWish(wishes, text))
              }
            >
              {label}
            </ToggleChip>
          );
        })}
      </div>
    </Dialog>
  );
}
