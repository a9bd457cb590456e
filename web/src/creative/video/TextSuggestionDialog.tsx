// "Help with text": the hosted AI suggests scene headlines and subtitles, optionally translated;
// nothing changes until the user applies a suggestion made from the current video.
import { useState } from "react";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import { Button, Checkbox, confirmDialog, Dialog, ProgressBar, TextArea } from "../../kit";
import type { CreativeVideoDocument } from "../videoDocument";
import { languageName } from "./fields";
import { applySuggestedTexts, staleSuggestion, suggestionRequestScenes, type SuggestedText } from "./textSuggestions";

export interface TextSuggestionDialogProps {
  backend: Pick<BackendClient, "action">;
  projectId: string;
  film: CreativeVideoDocument;
  languages: readonly string[];
  language: string;
  primaryLanguage: string;
  onApply(doc: CreativeVideoDocument): void;
  onClose(): void;
}

interface Suggestion {
  madeFrom: string;
  document: CreativeVideoDocument;
  languages: string[];
}

/** Asks for texts in each language and puts them into a copy of the document. */
export async function suggestTexts(
  backend: Pick<BackendClient, "action">,
  input: { projectId: string; film: CreativeVideoDocument; notes: string; languages: readonly string[]; translate: boolean; language: string; primaryLanguage: string },
): Promise<Suggestion> {
  const before = input.film;
  let copy = before;
  const source = input.translate ? input.primaryLanguage : input.language;
  for (const locale of input.translate ? input.languages : [input.language]) {
    const answer = await backend.action<SuggestedText[]>("ai/videoCopy:suggest", {
      projectId: input.projectId,
      locale,
      notes: input.notes,
      translate: input.translate,
      scenes: suggestionRequestScenes(before, source, input.primaryLanguage),
    });
    const applied = applySuggestedTexts(copy, Array.isArray(answer) ? answer : [], locale, !input.translate);
    if (!applied.ok) throw new Error(applied.message);
    copy = applied.document;
  }
  return { madeFrom: JSON.stringify(before), document: copy, languages: input.translate ? [...input.languages] : [input.language] };
}

export function TextSuggestionDialog(p: TextSuggestionDialogProps) {
  const [notes, setNotes] = useState("");
  const [checked, setChecked] = useState<string[]>([p.language]);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [suggestion, setSuggestion] = useState<Suggestion | null>(null);

  const run = async (translate: boolean) => {
    setError(null);
    setSuggestion(null);
    setWorking(true);
    try {
      const languages = p.languages.filter((l) => checked.includes(l));
      setSuggestion(await suggestTexts(p.backend, { ...p, notes, languages, translate }));
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setWorking(false);
    }
  };
  const close = async () => {
    if (working) return;
    if ((notes.trim() || suggestion) && !(await confirmDialog({ title: "Discard changes", message: "Discard changes", confirmLabel: "Discard" }))) return;
    p.onClose();
  };
  const apply = () => {
    if (!suggestion) return;
    const stale = staleSuggestion(p.film, suggestion.madeFrom);
    if (stale) return setError(stale);
    p.onApply(suggestion.document);
  };
  const shown = suggestion ? [...new Set([p.language, ...suggestion.languages])] : [];
  const text = (map: Record<string, string> | undefined, l: string) => map?.[l] || map?.[p.primaryLanguage] || "";

  return (
    <Dialog
      title="Help with text"
      onClose={() => void close()}
      dismissable={!working}
      closeOnBackdrop={false}
      size="lg"
      footer={
        <>
          <Button variant="secondary" disabled={working} onClick={() => void run(false)}>
            Suggest text
          </Button>
          <Button disabled={!suggestion || working} onClick={apply}>
            Use these suggestions
          </Button>
        </>
      }
    >
      <p>Describe the benefits you want to highlight. AI uses your project brief and these notes, not the contents of your recordings.</p>
      <label style={{ display: "block" }}>
        Benefits and instructions
        <TextArea rows={3} maxLength={4000} value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <p>Nothing changes until you apply the result.</p>
      {p.languages.map((l) => (
        <Checkbox
          key={l}
          label={languageName(l)}
          checked={checked.includes(l)}
          onChange={(on) => setChecked((c) => (on ? [...c, l] : c.filter((x) => x !== l)))}
        />
      ))}
      <Button size="sm" variant="secondary" disabled={working || checked.length === 0} onClick={() => void run(true)}>
        Translate selected languages
      </Button>
      {working && <ProgressBar label="Suggesting" />}
      {error && <p role="alert">{error}</p>}
      {suggestion && (
        <ol aria-label="Suggestion">
          {suggestion.document.scenes.map((scene, index) => (
            <li key={scene.id}>
              Scene {index + 1}
              {shown.map((l) => (
                <p key={l}>
                  {languageName(l)}: {text(scene.text, l)} — {text(scene.subtitle, l)}
                </p>
              ))}
            </li>
          ))}
        </ol>
      )}
    </Dialog>
  );
}
