import { useEffect, useState } from "react";
import { useAction, useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { Button } from "../kit/Button";
import { SegmentedControl } from "../kit/controls";
import { Dialog } from "../kit/Dialog";
import { Field, TextInput } from "../kit/inputs";
import { Select } from "../kit/Select";
import { hasNativeBridge } from "../native/bridge";
import { commands } from "../native/commands";
import { useLinkFolder } from "../project/public";
import { uiStore } from "../store/uiStore";
import type { PageVariable } from "./pageBlanks";
import {
  REGION_NAMES,
  addServices,
  codeSignals,
  generatedPageSchema,
  initialAnswers,
  mergeSignals,
  policyQuestionnaireSchema,
  sentQuestionnaire,
  variablesAfterWriting,
  writingTitle,
  type CodeSignals,
  type GeneratedPage,
  type PolicyFlag,
  type PolicyQuestionnaire,
} from "./policyWriting";

const QUESTIONS: [PolicyFlag, string, string?][] = [
  ["collectsAnalytics", "Collects analytics?"],
  ["hasAccounts", "Has accounts or sign in?"],
  ["hasPayments", "Has purchases or subscriptions?"],
  ["showsAds", "Shows ads?"],
  [
    "collectsPersonalData",
    "Collects personal data?",
    "For example email or name.",
  ],
  ["sharesDataWithThirdParties", "Shares data with third parties?"],
  ["targetsChildrenUnder13", "Made for kids under 13?"],
];

const SUGGESTIONS = [
  "Firebase Analytics",
  "RevenueCat",
  "AdMob",
  "Sentry",
  "Mixpanel",
];

export interface WritingDialogProps {
  projectId: string;
  kind: "privacy" | "terms" | "support";
  kindLabel: string;
  projectName: string;
  brief: unknown;
  folder: string | undefined;
  questionnaire: unknown;
  otherQuestionnaire: unknown;
  variables: readonly PageVariable[];
  hasText: boolean;
  /** Text to convert (imported HTML); writing it is a fix. */
  existingText?: string;
  onDone: (page: GeneratedPage, answers: PolicyQuestionnaire) => void;
  onClose: () => void;
}

/** Collects the facts about the app and has AI write the document. */
export function WritingDialog(props: WritingDialogProps) {
  const fixing = props.existingText !== undefined;
  const generate = useAction("ai/policyPages:generatePage");
  const setVariables = useMutation("pages:setPageVariables");
  const [answers, setAnswers] = useState(() =>
    initialAnswers(
      props.questionnaire,
      props.otherQuestionnaire,
      props.variables,
    ),
  );
  const [signals, setSignals] = useState<CodeSignals | null | "reading">(
    props.folder ? "reading" : null,
  );
  const [typed, setTyped] = useState("");
  const linkFolder = useLinkFolder(props.projectId);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!props.folder) return;
    let live = true;
    commands()
      .readAppManifests(props.folder)
      .then((manifests) => {
        if (!live) return;
        const found = codeSignals(
          manifests.map((m) =>
            typeof m.content === "string" ? m.content : "",
          ),
        );
        setSignals(found);
        setAnswers((a) => mergeSignals(a, found));
      })
      .catch(() => live && setSignals(null));
    return () => {
      live = false;
    };
  }, [props.folder]);

  const fromCode = new Set(
    typeof signals === "object" && signals ? signals.flags : [],
  );
  const set = (change: Partial<PolicyQuestionnaire>) =>
    setAnswers((a) => ({ ...a, ...change }));

  const run = async () => {
    setError(null);
    const checked = policyQuestionnaireSchema.safeParse(answers);
    if (!checked.success) {
      setError("Some answers are invalid.");
      return;
    }
    const questionnaire = sentQuestionnaire(checked.data);
    setBusy(true);
    try {
      const existing = props.existingText;
      const answer = await generate({
        projectId: props.projectId,
        kind: props.kind,
        projectName: props.projectName,
        ...(props.brief ? { brief: props.brief } : {}),
        questionnaire,
        ...(existing !== undefined ? { existingMarkdown: existing } : {}),
      });
      const page = generatedPageSchema.safeParse(answer);
      if (!page.success)
        throw new Error("AI returned an invalid page. Please try again.");
      await setVariables({
        projectId: props.projectId,
        variables: variablesAfterWriting(props.variables, questionnaire),
      });
      props.onDone(page.data, questionnaire);
    } catch (e) {
      setError(failureMessage(e));
      setBusy(false);
    }
  };

  const codeLine = !props.folder
    ? "App code not linked"
    : signals === "reading"
      ? "Reading app code…"
      : signals && signals.found.length > 0
        ? `App code: ${signals.found.join(", ")}`
        : "App code: no tracking or services found";

  return (
    <Dialog
      title={writingTitle(props.kindLabel, props.hasText, fixing)}
      size="lg"
      dismissable={!busy}
      onClose={props.onClose}
      footer={
        <>
          <span className={error ? "pages-warning" : "pages-note"}>
            {error ??
              (props.hasText && !fixing ? "Replaces the current text." : "")}
          </span>
          <Button variant="secondary" disabled={busy} onClick={props.onClose}>
            Cancel
          </Button>
          <Button disabled={busy} onClick={() => void run()}>
            {busy ? "Writing…" : fixing ? "Fix" : "Generate"}
          </Button>
        </>
      }
    >
      <ul className="pages-checklist">
        <li>
          {props.brief ? (
            "✓ App description"
          ) : (
            <>
              No app description{" "}
              <Button
                size="sm"
                variant="ghost"
                onClick={() =>
                  uiStore.getState().setProjectTab(props.projectId, "general")
                }
              >
                Add
              </Button>
            </>
          )}
        </li>
        <li
          title={
            props.folder
              ? "Read from package.json, pubspec, Podfile, Gradle and Info.plist."
              : "Link the app folder so AI knows which SDKs and permissions it uses."
          }
        >
          {codeLine}
          {!props.folder && (
            <Button
              size="sm"
              variant="ghost"
              disabled={!hasNativeBridge()}
              onClick={() =>
                void linkFolder(undefined).catch((e: unknown) =>
                  setError(failureMessage(e)),
                )
              }
            >
              Choose folder
            </Button>
          )}
        </li>
        <li>✓ Your answers below</li>
      </ul>
      {QUESTIONS.map(([flag, question, hint]) => (
        <Field
          key={flag}
          label={question}
          hint={hint}
          action={
            fromCode.has(flag) ? (
              <span className="pages-badge" title="Found in the app code">
                From code
              </span>
            ) : undefined
          }
        >
          <SegmentedControl<"yes" | "no">
            ariaLabel={question}
            size="sm"
            value={answers[flag] ? "yes" : "no"}
            onChange={(v) => set({ [flag]: v === "yes" })}
            options={[
              { value: "yes", label: "Yes" },
              { value: "no", label: "No" },
            ]}
          />
        </Field>
      ))}
      <Field label="SDKs & services">
        <div className="pages-row">
          {answers.thirdPartySdks.map((name) => (
            <span key={name} className="pages-chip">
              {name}
              <button
                type="button"
                aria-label={`Remove ${name}`}
                onClick={() =>
                  set({
                    thirdPartySdks: answers.thirdPartySdks.filter(
                      (n) => n !== name,
                    ),
                  })
                }
              >
                ×
              </button>
            </span>
          ))}
          {SUGGESTIONS.filter((n) => !answers.thirdPartySdks.includes(n)).map(
            (name) => (
              <button
                key={name}
                type="button"
                className="pages-chip is-suggestion"
                onClick={() =>
                  set({
                    thirdPartySdks: addServices(answers.thirdPartySdks, [name]),
                  })
                }
              >
                {name}
              </button>
            ),
          )}
        </div>
        <div className="pages-row">
          <TextInput
            aria-label="Add another…"
            placeholder="Add another…"
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => {
              if (e.key !== "Enter") return;
              set({
                thirdPartySdks: addServices(answers.thirdPartySdks, [typed]),
              });
              setTyped("");
            }}
          />
          <Button
            size="sm"
            variant="secondary"
            disabled={!typed.trim()}
            onClick={() => {
              set({
                thirdPartySdks: addServices(answers.thirdPartySdks, [typed]),
              });
              setTyped("");
            }}
          >
            Add
          </Button>
        </div>
      </Field>
      <Field
        label="Contact email"
        hint="Saved to Details, shared by every page."
      >
        <TextInput
          type="email"
          placeholder="support@example.com"
          value={answers.contactEmail}
          onChange={(e) => set({ contactEmail: e.target.value })}
        />
      </Field>
      <Field
        label="Company or developer"
        hint="Saved to Details, shared by every page."
      >
        <TextInput
          placeholder="Northstar Labs"
          value={answers.companyOrDeveloperName}
          onChange={(e) => set({ companyOrDeveloperName: e.target.value })}
        />
      </Field>
      <Field label="Region" hint="Used for the governing law wording.">
        <Select
          value={answers.governingRegion ?? ""}
          onChange={(e) =>
            set({
              governingRegion: (e.target.value ||
                undefined) as PolicyQuestionnaire["governingRegion"],
            })
          }
        >
          <option value="">Not sure</option>
          {(Object.keys(REGION_NAMES) as (keyof typeof REGION_NAMES)[]).map(
            (region) => (
              <option key={region} value={region}>
                {REGION_NAMES[region]}
              </option>
            ),
          )}
        </Select>
      </Field>
    </Dialog>
  );
}
