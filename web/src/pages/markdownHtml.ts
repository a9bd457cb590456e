// A document's Markdown turned into HTML pieces without touching the page, so that it can run
// in a worker. The pieces are not safe yet: markdownView sanitises them before they are shown.
// A document nested deeper than any real one would be and a document the parser fails on come
// back as plain text.
import type { Marked, Token } from "marked";
import { markBlanks } from "./blankTokens";
import { MAX_NESTING, documentMarked, forget, lexDocument } from "./markdownLexer";

export { FILL_PREFIX, MAX_NESTING, nestingDepth } from "./markdownLexer";
/** The HTML is handed over in pieces of about this many characters, each sanitised on its own. */
const PIECE_CHARS = 64 * 1024;

export const TOO_DEEP_NOTICE = `This document nests quotes or lists more than ${MAX_NESTING} levels deep, so it is shown as plain text. Reduce the nesting to see it formatted.`;
export const FAILED_NOTICE =
  "This document could not be formatted, so it is shown as plain text.";

export type MarkdownHtml =
  /** `blanks`: the distinct names of the blanks made fill buttons, in order. */
  | { kind: "html"; pieces: string[]; blanks: string[] }
  | { kind: "text"; notice: string };

function piecesOf(marked: Marked, tokens: Token[]): string[] {
  const pieces: string[] = [];
  let from = 0;
  let size = 0;
  for (let i = 0; i < tokens.length; i += 1) {
    size += tokens[i]!.raw.length;
    if (size >= PIECE_CHARS || i === tokens.length - 1) {
      pieces.push(marked.parser(tokens.slice(from, i + 1)));
      from = i + 1;
      size = 0;
    }
  }
  return pieces;
}

/** The document's HTML in pieces of whole blocks, its blanks as fill buttons, or plain text with the reason. */
export function markdownHtml(markdown: string): MarkdownHtml {
  const lexed = lexDocument(markdown, "render");
  if (lexed.kind === "too deep") return { kind: "text", notice: TOO_DEEP_NOTICE };
  if (lexed.kind === "failed") return { kind: "text", notice: FAILED_NOTICE };
  try {
    const blanks = markBlanks(markdown.replace(/\r\n?/g, "\n"), lexed.tokens);
    const pieces = piecesOf(documentMarked("render"), lexed.tokens);
    return { kind: "html", pieces, blanks };
  } catch {
    forget("render");
    return { kind: "text", notice: FAILED_NOTICE };
  }
}
