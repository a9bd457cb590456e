// The one Markdown set-up of the documents (GitHub-flavoured, footnotes, raw HTML shown as
// text), shared by the rendering and by the search for blanks so that both read a document the
// same way. Free of the page, so that it runs in the Markdown worker too.
import { Marked, type Token, type Tokens } from "marked";
import markedFootnote from "marked-footnote";

/** Where a blank's button leads: the Company info, for the name after it. */
export const FILL_PREFIX = "#fill:";
/** Quotes and lists nested deeper than this show the document as plain text. */
export const MAX_NESTING = 16;

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

interface FillBlankToken {
  type: "fillBlank";
  raw: string;
  name: string;
  inLink: boolean;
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
    extensions: [
      {
        // A blank left to fill: a button to the Company info, or only marked inside a link's text.
        name: "fillBlank",
        renderer(token) {
          const { name, inLink } = token as unknown as FillBlankToken;
          return inLink
            ? `<span class="pages-fill" title="Fill in">${escapeHtml(name)}</span>`
            : `<a href="${FILL_PREFIX}${encodeURIComponent(name)}">${escapeHtml(name)}</a>`;
        },
      },
    ],
  });
  return marked;
}

/**
 * What a lexer is for. The footnote extension numbers references as it lexes and starts again
 * as it renders, so the search for blanks, which never renders, keeps a lexer of its own.
 */
export type LexerUse = "render" | "blanks";
const shared = new Map<LexerUse, Marked>();

export function documentMarked(use: LexerUse): Marked {
  let marked = shared.get(use);
  if (!marked) shared.set(use, (marked = createMarked()));
  return marked;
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

export type Lexed =
  | { kind: "tokens"; tokens: Token[] }
  | { kind: "too deep" }
  | { kind: "failed" };

/**
 * The document's tokens, footnotes moved to the end as the renderer expects them; nothing for a
 * document nested deeper than any real one would be (thousands of quotes or list levels
 * exhaust the parser's stack) or one the lexer fails on.
 */
export function lexDocument(markdown: string, use: LexerUse): Lexed {
  if (nestingDepth(markdown) > MAX_NESTING) return { kind: "too deep" };
  try {
    const marked = documentMarked(use);
    const tokens = marked.lexer(markdown);
    // The footnote extension moves its list and resets its state here, as parse() would.
    const walk = marked.defaults.walkTokens;
    if (walk) marked.walkTokens(tokens, walk);
    return { kind: "tokens", tokens };
  } catch {
    // The extension keeps state between documents; a failure mid-way must not leak it.
    forget(use);
    return { kind: "failed" };
  }
}

/** Drops a lexer that failed part-way: the footnote extension would keep that document's state. */
export function forget(use: LexerUse): void {
  shared.delete(use);
}
