// A document's Markdown turned into HTML pieces without touching the page, so that it can run
// in a worker. The pieces are not safe yet: markdownView sanitises them before they are shown.
// A document nested deeper than any real one would be (thousands of quotes or list levels
// exhaust the parser's stack) and a document the parser fails on come back as plain text.
import { Marked, type Token, type Tokens } from "marked";
import markedFootnote from "marked-footnote";
import { BLANK } from "./pageBlanks";

export const FILL_PREFIX = "#fill:";
/** Quotes and lists nested deeper than this show the document as plain text. */
export const MAX_NESTING = 16;
/** The HTML is handed over in pieces of about this many characters, each sanitised on its own. */
const PIECE_CHARS = 64 * 1024;

export const TOO_DEEP_NOTICE = `This document nests quotes or lists more than ${MAX_NESTING} levels deep, so it is shown as plain text. Reduce the nesting to see it formatted.`;
export const FAILED_NOTICE =
  "This document could not be formatted, so it is shown as plain text.";

export type MarkdownHtml =
  | { kind: "html"; pieces: string[] }
  | { kind: "text"; notice: string };

function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

function createMarked(): Marked {
  const marked = new Marked({ gfm: true, breaks: false });
  marked.use(markedFootnote());
  marked.use({
    renderer: {
      html(token: Tokens.HTML | Tokens.Tag) {
        return escapeHtml(token.text);
      },
    },
  });
  return marked;
}

let shared: Marked | undefined;

/** Turns each remaining blank into a link that opens the Company info view, in one pass. */
export function linkBlanks(markdown: string): string {
  return markdown.replace(BLANK, (whole, name: string) =>
    name !== name.trim()
      ? whole
      : `[${name}](${FILL_PREFIX}${encodeURIComponent(name)})`,
  );
}

// One container marker at the start of a line: a quote, a bullet or an ordered item's number.
const CONTAINER = /[ \t]*(?:>|[-+*](?=[ \t]|$)|\d{1,9}[.)](?=[ \t]|$))[ \t]?/y;

/** How deeply a line's quotes and list items nest: its markers and indentation (two columns a level). */
function lineDepth(line: string): number {
  let depth = 0;
  let at = 0;
  for (;;) {
    let columns = 0;
    while (at < line.length && (line[at] === " " || line[at] === "\t")) {
      columns += line[at] === "\t" ? 4 : 1;
      at += 1;
    }
    depth += Math.floor(columns / 2);
    CONTAINER.lastIndex = at;
    const marker = CONTAINER.exec(line);
    if (!marker || marker[0].length === 0) return depth;
    depth += 1;
    at = CONTAINER.lastIndex;
  }
}

/** The deepest nesting of quotes and lists on any line. */
export function nestingDepth(markdown: string): number {
  let deepest = 0;
  let start = 0;
  while (start <= markdown.length) {
    const end = markdown.indexOf("\n", start);
    const stop = end === -1 ? markdown.length : end;
    // A line is at most two levels deep per character (a tab indents two levels).
    if (2 * (stop - start) > deepest)
      deepest = Math.max(deepest, lineDepth(markdown.slice(start, stop)));
    start = stop + 1;
  }
  return deepest;
}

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

/** The document's HTML in pieces of whole blocks, or plain text with the reason. */
export function markdownHtml(markdown: string): MarkdownHtml {
  if (nestingDepth(markdown) > MAX_NESTING)
    return { kind: "text", notice: TOO_DEEP_NOTICE };
  try {
    shared ??= createMarked();
    const tokens = shared.lexer(linkBlanks(markdown));
    // Footnotes move to the end here, as parse() does between lexing and rendering.
    const walk = shared.defaults.walkTokens;
    if (walk) shared.walkTokens(tokens, walk);
    return { kind: "html", pieces: piecesOf(shared, tokens) };
  } catch {
    // The extension keeps state between documents; a failure mid-way must not leak it.
    shared = undefined;
    return { kind: "text", notice: FAILED_NOTICE };
  }
}
