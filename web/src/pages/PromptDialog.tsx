import { useState } from "react";
import { Button, CopyButton } from "../kit/Button";
import { Checkbox } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextArea, TextInput } from "../kit/inputs";
import { Select } from "../kit/Select";
import type { PageKind } from "./pageBlanks";
import { PROMPT_LANGUAGES, policyPrompt } from "./policyPrompt";
import {
  policyQuestionnaireSchema,
  type PolicyQuestionnaire,
} from "./policyWriting";

const OTHER = "Other…";

/** A prompt to paste into an AI chat or coding agent that writes the document. */
export function PromptDialog(props: {
  kind: PageKind;
  kindLabel: string;
  projectName: string;
  brief: unknown;
  questionnaire: unknown;
  /** The linked file, when a folder is linked too. */
  filePath: string | undefined;
  onClose: () => void;
}) {
  const [choice, setChoice] = useState<string>("English");
  const [other, setOther] = useState("");
  const [readSource, setReadSource] = useState(true);
  const parsed = policyQuestionnaireSchema.safeParse(props.questionnaire);
  const answers: PolicyQuestionnaire | undefined = parsed.success
    ? parsed.data
    : undefined;
  const brief = props.brief as
    { summary?: string; features?: string[] } | null | undefined;
  const prompt = policyPrompt({
    kind: props.kind,
    kindLabel: props.kindLabel,
    projectName: props.projectName,
    brief,
    ...(answers ? { answers } : {}),
    language: choice === OTHER ? other : choice,
    readSource,
    ...(props.filePath ? { filePath: props.filePath } : {}),
  });
  return (
    <Dialog
      title={`Prompt for ${props.kindLabel}`}
      size="lg"
      onClose={props.onClose}
      footer={
        <>
          <Button variant="secondary" onClick={props.onClose}>
            Close
          </Button>
          <CopyButton text={prompt} label="Copy" size="md" variant="primary" />
        </>
      }
    >
      <p className="pages-note">
        {props.filePath
          ? `Paste it into your coding agent. It writes ${props.filePath} and Talvoy picks it up.`
          : "Paste it into any AI chat, then paste the Markdown back here."}
      </p>
      <Field
        label="Language"
        hint={
          answers
            ? undefined
            : "Answer the questions in Generate first for a more accurate prompt."
        }
      >
        <Select value={choice} onChange={(e) => setChoice(e.target.value)}>
          {[...PROMPT_LANGUAGES, OTHER].map((language) => (
            <option key={language} value={language}>
              {language}
            </option>
          ))}
        </Select>
      </Field>
      {choice === OTHER && (
        <TextInput
          aria-label="Other language"
          placeholder="Norwegian"
          value={other}
          onChange={(e) => setOther(e.target.value)}
        />
      )}
      <Checkbox
        checked={readSource}
        onChange={setReadSource}
        label="AI can read my source code"
        hint="Adds a step that checks the code for SDKs, permissions and network calls."
      />
      <TextArea
        aria-label="Prompt"
        className="pages-markdown"
        readOnly
        rows={14}
        value={prompt}
      />
    </Dialog>
  );
}
