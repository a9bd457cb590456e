// Continuous saving of a hosted document (privacy policy, terms, support page) with revision
// checks, and the rules of its publication.
import { failureMessage } from "../errors/failure";
import {
  cleanDocumentText,
  fillBlanks,
  blanksOf,
  type PageVariable,
} from "./pageBlanks";
import { pageSizeProblem } from "./pageSize";
import { isRevisionConflict } from "./siteSaving";

export const PAGE_SAVE_DELAY_MS = 700;
export const PAGE_CONFLICT_MESSAGE =
  "This page changed elsewhere. Reload the app before editing further.";

export { PAGE_MAX_BYTES, pageSizeProblem } from "./pageSize";

export type DocumentSaveState = "saved" | "dirty" | "saving" | "error";

export interface PageDraft {
  title: string;
  markdown: string;
}

/** A document as the backend lists it. */
export interface PageRecord {
  kind: string;
  title?: string;
  markdown: string;
  revision: number;
  questionnaire?: Record<string, unknown>;
  review?: unknown;
  published?: boolean;
  publishedMarkdown?: string;
  publishedTitle?: string;
  publishedRevision?: number;
  filePath?: string;
  syncedHash?: string;
}

export interface PageSaveRequest {
  expectedRevision: number;
  title: string;
  markdown: string;
  questionnaire?: Record<string, unknown>;
  syncedHash?: string;
}

export interface PageSaverOptions {
  send: (request: PageSaveRequest) => Promise<number>;
  onChange: () => void;
}

/**
 * The document editor's draft and save state: "dirty" after an edit, "saving" while a save
 * runs, "saved" when nothing changed since, "error" after a failed save.
 */
export class PageSaver {
  state: DocumentSaveState = "saved";
  message: string | null = null;
  revision = 0;
  draft: PageDraft;
  questionnaire: Record<string, unknown> | undefined;
  /** A file hash to store with the next save, once the linked file is in step. */
  pendingHash: string | undefined;
  private edits = 0;
  private queue: Promise<void> = Promise.resolve();
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly options: PageSaverOptions,
    title: string,
  ) {
    this.draft = { title, markdown: "" };
  }

  /** Takes the stored record while nothing is unsaved; cleaned text is saved once. */
  load(record: PageRecord | undefined, defaultTitle: string): void {
    if (this.state !== "saved") return;
    const raw = record?.markdown ?? "";
    const markdown = cleanDocumentText(raw);
    this.draft = { title: record?.title || defaultTitle, markdown };
    this.questionnaire = record?.questionnaire;
    this.revision = record?.revision ?? 0;
    if (markdown !== raw) this.edit({});
    else this.options.onChange();
  }

  edit(change: Partial<PageDraft>): void {
    this.draft = { ...this.draft, ...change };
    this.edits += 1;
    this.state = "dirty";
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.save(), PAGE_SAVE_DELAY_MS);
    this.options.onChange();
  }

  hasUnsavedWork(): boolean {
    return this.state !== "saved";
  }

  dispose(): void {
    clearTimeout(this.timer);
  }

  /** Saves after any running save, and only when something is still unsaved then. */
  save(): Promise<void> {
    clearTimeout(this.timer);
    this.queue = this.queue.then(() => this.saveOnce());
    return this.queue;
  }

  private async saveOnce(): Promise<void> {
    if (this.state === "saved") return;
    const tooLarge = pageSizeProblem(this.draft.markdown);
    if (tooLarge) {
      this.state = "error";
      this.message = tooLarge;
      this.options.onChange();
      return;
    }
    const started = this.edits;
    const hash = this.pendingHash;
    const request: PageSaveRequest = {
      expectedRevision: this.revision,
      title: this.draft.title,
      markdown: this.draft.markdown,
    };
    if (this.questionnaire) request.questionnaire = this.questionnaire;
    if (hash !== undefined) request.syncedHash = hash;
    this.state = "saving";
    this.options.onChange();
    try {
      this.revision = await this.options.send(request);
      if (this.pendingHash === hash) this.pendingHash = undefined;
      this.message = null;
      this.state = this.edits === started ? "saved" : "dirty";
    } catch (error) {
      this.state = "error";
      this.message = isRevisionConflict(error)
        ? PAGE_CONFLICT_MESSAGE
        : failureMessage(error);
    }
    this.options.onChange();
  }
}

export interface DocumentPublishInput {
  page: PageRecord | undefined;
  draft: PageDraft;
  revision: number;
  state: DocumentSaveState;
  variables: readonly PageVariable[];
  locale: string;
  /**
   * The filled text and the blanks left, where they were worked out elsewhere (the editor has
   * them from the Markdown worker); `current` false when they are of an earlier text, which
   * cannot be published yet. Without them they are worked out here.
   */
  blanks?: { filled: string; missing: string[]; current: boolean };
}

export interface DocumentPublishButton {
  label: "Publish" | "Republish" | "Unpublish";
  disabled: boolean;
  tooltip?: string;
  /** Blank names left after filling. */
  missing: string[];
  unpublishedChanges: boolean;
}

/** The document's publish button: its label, whether it may run and why not. */
export function documentPublishButton(
  input: DocumentPublishInput,
): DocumentPublishButton {
  const { page, draft } = input;
  const known = input.blanks;
  const filled =
    known?.filled ?? fillBlanks(draft.markdown, input.variables, input.locale);
  const missing = known?.missing ?? blanksOf(filled);
  const unpublishedChanges = Boolean(
    page?.published &&
    ((page.publishedMarkdown === undefined &&
      page.publishedRevision !== input.revision) ||
      (page.publishedMarkdown !== undefined &&
        page.publishedMarkdown !== filled) ||
      (page.publishedTitle !== undefined &&
        page.publishedTitle !== draft.title)),
  );
  const ready =
    input.state === "saved" &&
    known?.current !== false &&
    input.revision > 0 &&
    draft.markdown.trim() !== "" &&
    missing.length === 0;
  const tooltip = ready
    ? undefined
    : missing.length > 0
      ? `Fill in: ${missing.join(", ")}`
      : "Wait until the page is saved";
  if (unpublishedChanges)
    return {
      label: "Republish",
      disabled: !ready,
      tooltip,
      missing,
      unpublishedChanges,
    };
  if (page?.published)
    return { label: "Unpublish", disabled: false, missing, unpublishedChanges };
  return {
    label: "Publish",
    disabled: !ready,
    tooltip,
    missing,
    unpublishedChanges,
  };
}

const HTML_TAG = /<\/?(?:html|body|div|p|h[1-6]|span|a)\b[^>]*>/i;

/** Whether an imported file is HTML to convert rather than Markdown to take as it is. */
export function looksLikeHtml(fileName: string, content: string): boolean {
  return /\.html?$/i.test(fileName) || HTML_TAG.test(content);
}
