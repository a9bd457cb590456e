// Blanks ("[Company name]") in a document's Markdown text. A bracketed name counts where the
// Markdown shows it as text: not inside code spans or code blocks, not in escaped brackets or
// blocks of raw HTML, not in a link's address, and not as the label of a reference link that has a
// definition (the lexer makes that a link). The rendering marks exactly the blanks found here.
import type { Token, Tokens } from "marked";
import { lexDocument } from "./markdownLexer";

// A name of 2 to 64 characters without brackets or line breaks, not followed by "(" or "[".
// A name starting with "^" is a footnote ("Footnote[^1]", "[^1]: The note."), never a blank.
export const BLANK = /\[(?!\^)([^[\]\n\r]{2,64})\](?![([])/g;

/** A blank's place in the document: `start` at its "[", `end` after its "]". */
export interface BlankPlace {
  start: number;
  end: number;
  name: string;
}

/** A blank inside one text token, at `index` of the token's text. */
interface TextBlank {
  index: number;
  length: number;
  name: string;
}

type Found = (
  text: Tokens.Text,
  blank: TextBlank,
  inLink: boolean,
  at: number,
) => void;

/** The lists of tokens a token holds, in the order they appear in the text. */
function childLists(token: Token): Token[][] {
  switch (token.type) {
    case "list":
      return (token as Tokens.List).items.map((item) => item.tokens);
    case "table": {
      const table = token as Tokens.Table;
      return [
        ...table.header.map((cell) => cell.tokens),
        ...table.rows.flatMap((row) => row.map((cell) => cell.tokens)),
      ];
    }
    case "footnote":
      return [(token as unknown as { content: Token[] }).content];
    // The footnote list repeats the definitions, which are visited where they stand; an
    // image's description is no text of the document's flow.
    case "footnotes":
    case "image":
      return [];
    default:
      return "tokens" in token && Array.isArray(token.tokens)
        ? [token.tokens]
        : [];
  }
}

const isText = (token: Token): token is Tokens.Text =>
  token.type === "text" && !("tokens" in token && token.tokens);

/**
 * Follows the tokens through the text they came from. Every bracketed name is searched for
 * from where the last one was found, so a name inside code or a link's address before a real
 * blank of the same name is passed over rather than taken for it.
 */
class BlankWalk {
  private cursor = 0;

  constructor(
    private readonly source: string,
    private readonly found: Found,
  ) {}

  walk(tokens: readonly Token[], inLink = false): void {
    for (const token of tokens) this.visit(token, inLink);
  }

  private visit(token: Token, inLink: boolean): void {
    if (isText(token)) {
      this.names(token.raw, (match) => {
        const at = this.locate(match[0]);
        if (at === -1 || "([".includes(this.source[at + match[0].length] || "-"))
          return;
        const name = match[1]!;
        if (name === name.trim())
          this.found(
            token,
            { index: match.index, length: match[0].length, name },
            inLink,
            at,
          );
      });
      return;
    }
    const lists = childLists(token);
    // A token on one line stands in the text as it is: what it holds is searched inside it,
    // and the search goes on after it (past a reference link's label or a link's address).
    const start = token.raw.includes("\n") ? -1 : this.locate(token.raw, false);
    if (start !== -1) this.cursor = start;
    if (lists.length === 0 && start === -1)
      this.names(token.raw, (match) => void this.locate(match[0]));
    const linked = inLink || token.type === "link";
    for (const list of lists) this.walk(list, linked);
    if (start !== -1) this.cursor = Math.max(this.cursor, start + token.raw.length);
  }

  private names(text: string, each: (match: RegExpExecArray) => void): void {
    if (!text.includes("[")) return;
    for (const match of text.matchAll(BLANK)) each(match);
  }

  /** Where `text` stands at or after the cursor (-1 when nowhere); with `pass`, the cursor moves after it. */
  private locate(text: string, pass = true): number {
    const at = this.source.indexOf(text, this.cursor);
    if (at !== -1 && pass) this.cursor = at + text.length;
    return at;
  }
}

/** Calls `found` for each blank of the lexed `source`, in the order of the text. */
export function walkBlanks(source: string, tokens: readonly Token[], found: Found): void {
  new BlankWalk(source, found).walk(tokens);
}

/** Blanks by the bare rule, for a document the lexer cannot read. */
function plainPlaces(markdown: string): BlankPlace[] {
  const places: BlankPlace[] = [];
  for (const match of markdown.matchAll(BLANK)) {
    const name = match[1]!;
    if (name === name.trim())
      places.push({ start: match.index, end: match.index + match[0].length, name });
  }
  return places;
}

/** Positions in `original` of positions in its copy with each "\r\n" read as "\n". */
function crlfShift(original: string): (at: number) => number {
  const collapsed: number[] = [];
  for (let at = original.indexOf("\r\n"), removed = 0; at !== -1; at = original.indexOf("\r\n", at + 2))
    collapsed.push(at - removed++);
  return (at) => {
    let low = 0;
    let high = collapsed.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (collapsed[middle]! < at) low = middle + 1;
      else high = middle;
    }
    return at + low;
  };
}

/** Every blank of a document, in order; by the bare rule where the document cannot be lexed. */
export function blankPlaces(markdown: string): BlankPlace[] {
  if (!markdown.includes("[")) return [];
  const lexed = lexDocument(markdown, "blanks");
  if (lexed.kind !== "tokens") return plainPlaces(markdown);
  // The lexer reads line breaks as "\n"; places are found in that text and mapped back.
  const source = markdown.replace(/\r\n?/g, "\n");
  const places: BlankPlace[] = [];
  walkBlanks(source, lexed.tokens, (_, blank, _inLink, at) =>
    places.push({ start: at, end: at + blank.length, name: blank.name }),
  );
  if (source.length === markdown.length) return places;
  const shift = crlfShift(markdown);
  return places.map((p) => ({ ...p, start: shift(p.start), end: shift(p.end) }));
}

const plainText = (text: string, like: Tokens.Text): Tokens.Text => ({
  type: "text",
  raw: text,
  text,
  escaped: like.escaped ?? false,
});

/**
 * Makes each blank of the lexed `source` (line breaks as "\n") a fill token for the renderer:
 * the text token around it holds the text before, the blank and the text after. Answers the
 * distinct names, in order.
 */
export function markBlanks(source: string, tokens: readonly Token[]): string[] {
  const inText = new Map<Tokens.Text, { blank: TextBlank; inLink: boolean }[]>();
  const names = new Set<string>();
  walkBlanks(source, tokens, (text, blank, inLink) => {
    names.add(blank.name);
    const blanks = inText.get(text) ?? [];
    blanks.push({ blank, inLink });
    inText.set(text, blanks);
  });
  for (const [text, blanks] of inText) {
    const pieces: Token[] = [];
    let from = 0;
    for (const { blank, inLink } of blanks) {
      if (blank.index > from)
        pieces.push(plainText(text.raw.slice(from, blank.index), text));
      const raw = text.raw.slice(blank.index, blank.index + blank.length);
      pieces.push({ type: "fillBlank", raw, name: blank.name, inLink } as unknown as Token);
      from = blank.index + blank.length;
    }
    if (from < text.raw.length) pieces.push(plainText(text.raw.slice(from), text));
    text.tokens = pieces;
  }
  return [...names];
}
