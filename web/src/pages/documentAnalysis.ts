// What the document editor shows of a text besides the text itself: the text with its blanks
// filled, the blanks still missing, and the preview's HTML. Free of the page, so that the
// Markdown worker computes it while the page answers the keyboard.
import { markdownHtml } from "./markdownHtml";
import { blanksOf, fillBlanks, type PageVariable } from "./pageBlanks";
import { PAGE_MAX_BYTES, utf8Length } from "./pageSize";

export const PREVIEW_WAITS_NOTICE =
  "The preview waits for a shorter text: a page can hold at most 400 KB of text.";

export interface DocumentRequest {
  markdown: string;
  variables: readonly PageVariable[];
  locale: string;
}

interface Filled {
  /** The text with the blanks that have a value filled in. */
  filled: string;
  /** The blank names left after filling. */
  missing: string[];
}

/** What the worker answers: the analysis without the request it was asked. */
export type DocumentFindings =
  | (Filled & ({ kind: "html"; pieces: string[] } | { kind: "text"; notice: string }))
  | { kind: "too long" };

export type DocumentAnalysis = DocumentFindings & { request: DocumentRequest };

export function analyseDocument(request: DocumentRequest): DocumentAnalysis {
  return { ...documentFindings(request), request };
}

export function documentFindings(request: DocumentRequest): DocumentFindings {
  const { markdown, variables, locale } = request;
  // A page over the limit cannot be saved, so it is not worth the wait to format it.
  if (utf8Length(markdown) > PAGE_MAX_BYTES)
    return { kind: "too long" };
  const filled = fillBlanks(markdown, variables, locale);
  const html = markdownHtml(filled);
  return html.kind === "html"
    ? { filled, missing: html.blanks, kind: "html", pieces: html.pieces }
    : { filled, missing: blanksOf(filled), ...html };
}
