import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
} from "react";
import { useAction, useMutation } from "../backend/hooks";
import { failureMessage } from "../errors/failure";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { Button, CopyButton } from "../kit/Button";
import { TextArea, TextInput } from "../kit/inputs";
import { Toolbar } from "../kit/layout";
import { SaveStateIndicator } from "../kit/status";
import { commands } from "../native/commands";
import { hostedPageUrl } from "../store/identity";
import { MenuButton, ViewPanes, ViewSwitch, type PaneView } from "./formPieces";
import { MarkdownPreview } from "./MarkdownPreview";
import { PageAddressDialog } from "./PageAddressDialog";
import {
  PAGE_TITLES,
  fillBlanks,
  type PageKind,
  type PageVariable,
} from "./pageBlanks";
import type { DocumentAnalysis } from "./documentAnalysis";
import { afterTypingPause } from "./typingPause";
import { useDocumentAnalysis } from "./useDocumentAnalysis";
import {
  PageSaver,
  documentPublishButton,
  looksLikeHtml,
  type PageRecord,
} from "./documentSaving";
import type { PageIdentity } from "./WebsiteEditor";
import {
  ConflictBanner,
  FileSyncButton,
  FileSyncDialog,
} from "./FileSyncControl";
import { usePageFileSync } from "./usePageFileSync";
import { WritingDialog } from "./WritingDialog";
import { PromptDialog } from "./PromptDialog";
import { ReviewConfirmDialog, ReviewPanel } from "./ReviewPanel";
import {
  DEFAULT_QUESTIONNAIRE,
  generatedPageSchema,
  pageReviewSchema,
  reviewNotes,
  sentQuestionnaire,
  storedReview,
  type StoredReview,
} from "./policyWriting";

type View = PaneView;

const PLACEHOLDER = [
  "Write in Markdown…",
  "",
  "## Heading",
  "A line with a [link](https://example.com).",
].join("\n");

export interface DocumentEditorProps {
  projectId: string;
  kind: PageKind;
  page: PageRecord | undefined;
  identity: PageIdentity;
  primaryLocale: string;
  projectName: string;
  folder: string | undefined;
  brief: unknown;
  /** The first questionnaire stored with any of the project's documents. */
  otherQuestionnaire: unknown;
  variables: readonly PageVariable[];
  onOpenCompanyInfo: () => void;
}

function publishFailure(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return text.includes("PUBLISH_IDENTITY_MISSING")
    ? "Set the address above first."
    : failureMessage(error);
}

/** How long typing pauses before the rest of the editor (badges, preview) follows it. */
const TYPING_RENDER_DELAY_MS = 150;

/**
 * The editor's re-render on a change of its saver: at once, except for keystrokes that leave
 * the save state as it was, which wait for a short pause. Each render while the text area has
 * the focus makes the browser measure the selection over its whole text.
 */
function useEditorRender(state: () => string) {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const typing = useRef(false);
  const renderedState = useRef<string | null>(null);
  const cancel = useRef<() => void>(() => undefined);
  useEffect(() => () => cancel.current(), []);
  const onChange = useCallback(() => {
    cancel.current();
    if (typing.current && state() === renderedState.current)
      cancel.current = afterTypingPause(rerender, TYPING_RENDER_DELAY_MS);
    else rerender();
  }, [state]);
  const typed = useCallback((edit: () => void) => {
    typing.current = true;
    try {
      edit();
    } finally {
      typing.current = false;
    }
  }, []);
  return { onChange, typed, renderedState };
}

/**
 * The publish button's blanks from the worker's analysis; none before the first one (they are
 * then worked out once here). A text too long to save is not analysed and cannot be published.
 */
function publishBlanks(
  analysis: DocumentAnalysis | null,
  current: boolean,
  markdown: string,
) {
  if (!analysis) return undefined;
  if (analysis.kind === "too long")
    return { filled: markdown, missing: [], current: false };
  return { filled: analysis.filled, missing: analysis.missing, current };
}

/**
 * Events of each keystroke that only React follows, nothing here: on key-up and selection
 * changes it reads the focused field's selection (for select events), which with a long text
 * costs milliseconds a key, and the others feed its before-input events. They stop at the
 * Markdown text area; key-down (shortcuts) and input (the text) go on.
 */
const REACT_ONLY_EVENTS = [
  "selectionchange",
  "keyup",
  "keypress",
  "textInput",
  "beforeinput",
] as const;
const stopAtTextArea = (event: Event) => event.stopPropagation();

/** One hosted document as Markdown beside its rendering, saved as it is typed. */
export function DocumentEditor(props: DocumentEditorProps) {
  const { projectId, kind, page, identity } = props;
  const label = PAGE_TITLES[kind];
  const saverRef = useRef<PageSaver | null>(null);
  const currentState = useCallback(() => saverRef.current?.state ?? "", []);
  const { onChange: rerender, typed, renderedState } =
    useEditorRender(currentState);
  const save = useMutation<{ revision: number }>("pages:save");
  const publish = useMutation("pages:publish");
  const unpublish = useMutation("pages:unpublish");
  const saver = useMemo(
    () =>
      new PageSaver(
        {
          send: async (request) =>
            (await save({ projectId, kind, ...request })).revision,
          onChange: rerender,
        },
        label,
      ),
    [projectId, kind, label, save, rerender],
  );
  saverRef.current = saver;
  renderedState.current = saver.state;
  useEffect(() => () => saver.dispose(), [saver]);
  useEffect(() => saver.load(page, label), [saver, page, label]);
  useUnsavedWork(
    () => saver.hasUnsavedWork(),
    () =>
      saver.state === "dirty" || saver.state === "error"
        ? saver.save()
        : undefined,
    { flushOnUnmount: true },
  );

  const [view, setView] = useState<View>("split");
  const markdownArea = useRef<HTMLTextAreaElement | null>(null);
  const markdownAreaRef = useCallback((element: HTMLTextAreaElement | null) => {
    markdownArea.current = element;
    for (const name of REACT_ONLY_EVENTS)
      element?.addEventListener(name, stopAtTextArea);
    return () => {
      for (const name of REACT_ONLY_EVENTS)
        element?.removeEventListener(name, stopAtTextArea);
    };
  }, []);
  const [addressOpen, setAddressOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [htmlOffer, setHtmlOffer] = useState<string | null>(null);
  const [writing, setWriting] = useState<{ existing?: string } | null>(null);
  // A written draft takes the focus to its text, also when what opened the dialog has gone with the empty page.
  const focusText = useRef(false);
  useEffect(() => {
    if (!focusText.current) return;
    focusText.current = false;
    markdownArea.current?.focus();
  });
  const [syncOpen, setSyncOpen] = useState(false);
  const [promptOpen, setPromptOpen] = useState(false);
  const reviewPage = useAction("ai/policyPages:reviewPage");
  const generatePage = useAction("ai/policyPages:generatePage");
  const saveReview = useMutation("pages:saveReview");
  const [confirmReview, setConfirmReview] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);
  const [reviewing, setReviewing] = useState(false);
  const [fixing, setFixing] = useState(false);
  const [beforeFix, setBeforeFix] = useState<string | null>(null);
  const [latestReview, setLatestReview] = useState<StoredReview | null>(null);
  const storedReviewRecord = pageReviewSchema.safeParse(page?.review);
  const review: StoredReview | null =
    latestReview ??
    (storedReviewRecord.success
      ? {
          ...storedReviewRecord.data,
          reviewedRevision: (page?.review as { reviewedRevision?: number })
            .reviewedRevision,
        }
      : null);
  const sync = usePageFileSync({
    projectId,
    kind,
    kindLabel: label,
    projectName: props.projectName,
    folder: props.folder,
    page,
    saver,
    known: props.variables.filter((v) => v.value.trim()).map((v) => v.name),
  });
  const createPath = sync.filePath || `docs/${kind}.md`;

  const { draft } = saver;
  // Filling, blanks and preview are worked out in the Markdown worker, never in a keystroke.
  const { analysis, current } = useDocumentAnalysis(
    draft.markdown,
    props.variables,
    props.primaryLocale,
  );
  const button = documentPublishButton({
    page,
    draft,
    revision: saver.revision,
    state: saver.state,
    variables: props.variables,
    locale: props.primaryLocale,
    blanks: publishBlanks(analysis, current, draft.markdown),
  });
  const address = identity.publicHost
    ? hostedPageUrl(identity.publicHost, kind)
    : null;

  const onPublish = async () => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      if (button.label === "Unpublish") {
        await unpublish({ projectId, kind });
      } else {
        await publish({ projectId, kind, expectedRevision: saver.revision });
        setNotice(
          "Published. Paste this URL into App Store Connect or Play Console.",
        );
      }
    } catch (e) {
      setError(publishFailure(e));
    } finally {
      setBusy(false);
    }
  };

  const importFile = async () => {
    setError(null);
    try {
      const file = await commands().importPolicyFile();
      if (!file) return;
      if (looksLikeHtml(file.fileName, file.content))
        setHtmlOffer(file.content);
      else saver.edit({ markdown: file.content });
    } catch (e) {
      setError(failureMessage(e));
    }
  };

  const runReview = async () => {
    setConfirmReview(false);
    setPanelOpen(true);
    setReviewing(true);
    setError(null);
    try {
      const answer = await reviewPage({
        projectId,
        kind,
        projectName: props.projectName,
        markdown: fillBlanks(
          draft.markdown,
          props.variables,
          props.primaryLocale,
        ),
        ...(saver.questionnaire ? { questionnaire: saver.questionnaire } : {}),
      });
      const checked = pageReviewSchema.safeParse(answer);
      if (!checked.success)
        throw new Error("AI returned an invalid review. Please try again.");
      const stored = storedReview(checked.data);
      const revision = saver.revision;
      await saveReview({
        projectId,
        kind,
        expectedRevision: revision,
        review: stored,
      });
      setLatestReview({ ...stored, reviewedRevision: revision });
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setReviewing(false);
    }
  };

  const fixWithAi = async () => {
    if (!review) return;
    setFixing(true);
    setError(null);
    try {
      const answer = await generatePage({
        projectId,
        kind,
        projectName: props.projectName,
        ...(props.brief ? { brief: props.brief } : {}),
        questionnaire:
          saver.questionnaire ?? sentQuestionnaire(DEFAULT_QUESTIONNAIRE),
        existingMarkdown: draft.markdown,
        reviewNotes: reviewNotes(review),
      });
      const written = generatedPageSchema.safeParse(answer);
      if (!written.success)
        throw new Error("AI returned an invalid page. Please try again.");
      setBeforeFix(draft.markdown);
      saver.edit({ markdown: written.data.markdown });
      setPanelOpen(false);
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setFixing(false);
    }
  };

  // The text area is not a controlled one: React would write the whole text into it again on
  // every keystroke, which a document of a megabyte or more feels. Changes from elsewhere
  // (loading, AI, import, undo) are written here.
  useLayoutEffect(() => {
    const element = markdownArea.current;
    if (element && element.value !== draft.markdown)
      element.value = draft.markdown;
  });
  const editing = (
    <TextArea
      ref={markdownAreaRef}
      aria-label="Markdown"
      className="pages-markdown"
      placeholder={PLACEHOLDER}
      onChange={(e) => {
        const markdown = e.target.value;
        typed(() => saver.edit({ markdown }));
      }}
    />
  );
  const rendering = draft.markdown.trim() ? (
    <MarkdownPreview analysis={analysis} onFill={props.onOpenCompanyInfo} />
  ) : (
    <div className="pages-empty">
      <h3>{`No ${label} yet`}</h3>
      <p>Answer a few questions and AI writes a draft, or write it yourself.</p>
      <div className="pages-row">
        <Button size="sm" onClick={() => setWriting({})}>
          Generate with AI
        </Button>
        <Button size="sm" variant="secondary" onClick={() => void importFile()}>
          Import file
        </Button>
      </div>
    </div>
  );

  return (
    <div className="pages-website">
      <Toolbar>
        <TextInput
          aria-label="Title"
          value={draft.title}
          onChange={(e) => saver.edit({ title: e.target.value })}
        />
        <span className="pages-save-state" data-state={saver.state}>
          <SaveStateIndicator
            state={
              saver.state === "saved"
                ? "saved"
                : saver.state === "error"
                  ? "error"
                  : "saving"
            }
            message={saver.message ?? undefined}
          />
        </span>
        {button.missing.length > 0 && (
          <button
            type="button"
            className="pages-missing"
            title={`Fill in: ${button.missing.join(", ")}`}
            onClick={props.onOpenCompanyInfo}
          >
            {`${button.missing.length} missing`}
          </button>
        )}
        {button.unpublishedChanges && (
          <span className="pages-badge">Unpublished changes</span>
        )}
        {address && (
          <>
            <span
              className={`pages-dot${page?.published ? " is-live" : ""}`}
              title={
                page?.published
                  ? "Live. Paste this URL into App Store Connect or Play Console."
                  : "Goes live when you publish."
              }
            />
            <span className="pages-address">
              {address.replace(/^https:\/\//, "")}
            </span>
            <CopyButton text={address} label="Copy URL" />
            <Button
              size="sm"
              variant="ghost"
              onClick={() => setAddressOpen(true)}
            >
              Change address
            </Button>
          </>
        )}
        <Button
          size="sm"
          disabled={button.disabled || busy}
          title={button.tooltip}
          onClick={() => void onPublish()}
        >
          {button.label}
        </Button>
      </Toolbar>
      <div className="pages-row pages-tools">
        <ViewSwitch view={view} splitLabel="Split" onChange={setView} />
        <Button
          size="sm"
          variant="ghost"
          title="The result is a draft. Review it before publishing."
          onClick={() => setWriting({})}
        >
          {draft.markdown.trim() ? "Regenerate…" : "Generate…"}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={
            reviewing || !draft.markdown.trim() || saver.state !== "saved"
          }
          title={
            saver.state === "saved"
              ? "Check the page with AI"
              : "Wait until the page is saved"
          }
          onClick={() => setConfirmReview(true)}
        >
          {reviewing ? "Reviewing…" : "Review…"}
        </Button>
        {review && (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => setPanelOpen(!panelOpen)}
          >
            {`${review.verdict === "ready" ? "✓" : "⚠"} ${panelOpen ? "Hide review" : "Show review"}`}
          </Button>
        )}
        <FileSyncButton sync={sync} onOpen={() => setSyncOpen(true)} />
        <MenuButton
          actions={() => [
            { label: "AI prompt", run: () => setPromptOpen(true) },
            { label: "Import file…", run: () => void importFile() },
            {
              label: "Create file in folder",
              shortcut: !props.folder
                ? "No project folder"
                : sync.exists
                  ? "File exists"
                  : createPath,
              separated: true,
              disabled: !props.folder || sync.exists || Boolean(sync.busy),
              run: () => void sync.create(),
            },
          ]}
        >
          More
        </MenuButton>
      </div>
      <ConflictBanner sync={sync} />
      {sync.error && !syncOpen && (
        <p role="alert" className="pages-warning">
          {sync.error}
        </p>
      )}
      {saver.state === "error" && saver.message && (
        <p role="alert" className="pages-warning">
          {saver.message}
        </p>
      )}
      {error && (
        <p role="alert" className="pages-warning">
          {error}
        </p>
      )}
      {notice && address && (
        <div role="status" className="pages-row pages-notice">
          <span>{notice}</span>
          <span className="pages-address">{address}</span>
          <CopyButton text={address} label="Copy URL" />
        </div>
      )}
      {beforeFix !== null && (
        <div role="status" className="pages-row pages-notice">
          <span>Fixed with AI. Review the changes.</span>
          <Button
            size="sm"
            variant="ghost"
            onClick={() => {
              saver.edit({ markdown: beforeFix });
              setBeforeFix(null);
            }}
          >
            Undo
          </Button>
        </div>
      )}
      {htmlOffer !== null && (
        <div role="alert" className="pages-row pages-notice">
          <span>This file has HTML. Convert it to Markdown?</span>
          <Button
            size="sm"
            variant="secondary"
            onClick={() => setWriting({ existing: htmlOffer })}
          >
            Convert
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setHtmlOffer(null)}>
            Discard
          </Button>
        </div>
      )}
      <div className="pages-document-area">
        <div className="pages-document-main">
          <ViewPanes
            view={view}
            left={editing}
            right={rendering}
            splitKey="pages-split"
          />
        </div>
        {panelOpen && (
          <ReviewPanel
            review={review}
            revision={saver.revision}
            reviewing={reviewing}
            fixing={fixing}
            onFix={() => void fixWithAi()}
            onClose={() => setPanelOpen(false)}
          />
        )}
      </div>
      {confirmReview && (
        <ReviewConfirmDialog
          kindLabel={label}
          onReview={() => void runReview()}
          onClose={() => setConfirmReview(false)}
        />
      )}
      {writing && (
        <WritingDialog
          projectId={projectId}
          kind={kind}
          kindLabel={label}
          projectName={props.projectName}
          brief={props.brief}
          folder={props.folder}
          questionnaire={saver.questionnaire}
          otherQuestionnaire={props.otherQuestionnaire}
          variables={props.variables}
          hasText={Boolean(draft.markdown.trim())}
          {...(writing.existing !== undefined
            ? { existingText: writing.existing }
            : {})}
          onClose={() => setWriting(null)}
          onDone={(written, answers) => {
            saver.questionnaire = answers;
            saver.edit({ title: written.title, markdown: written.markdown });
            setWriting(null);
            setHtmlOffer(null);
            setView("split");
            focusText.current = true;
          }}
        />
      )}
      {promptOpen && (
        <PromptDialog
          kind={kind}
          kindLabel={label}
          projectName={props.projectName}
          brief={props.brief}
          questionnaire={saver.questionnaire}
          filePath={props.folder ? sync.filePath : undefined}
          onClose={() => setPromptOpen(false)}
        />
      )}
      {syncOpen && (
        <FileSyncDialog
          sync={sync}
          kind={kind}
          projectId={projectId}
          folder={props.folder}
          onClose={() => setSyncOpen(false)}
        />
      )}
      {addressOpen && (
        <PageAddressDialog
          projectId={projectId}
          identity={identity}
          path={kind}
          onClose={() => setAddressOpen(false)}
        />
      )}
    </div>
  );
}
