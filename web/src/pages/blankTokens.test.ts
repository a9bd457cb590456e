import { describe, expect, it } from "vitest";
import { blanksOf, fillBlanks, missingBlanks } from "./pageBlanks";
import { renderMarkdown } from "./markdownView";

const fill = (name: string) =>
  `<a href="#fill:${encodeURIComponent(name)}" class="pages-fill" title="Fill in">${name}</a>`;
const link = (href: string, text: string) =>
  `<a href="${href}" target="_blank" rel="noopener noreferrer">${text}</a>`;
const DOCS = "https://example.com/docs";
const NOTE_REF =
  '<sup><a id="footnote-ref-1" href="#footnote-1" data-footnote-ref="" aria-describedby="footnote-label">1</a></sup>';
const notes = (item: string) =>
  `<section class="footnotes" data-footnotes="">\n<h2 id="footnote-label" class="sr-only">Footnotes</h2>\n<ol>\n<li id="footnote-1">\n${item}</li>\n</ol>\n</section>\n`;
const BACK =
  '<a href="#footnote-ref-1" data-footnote-backref="" aria-label="Back to reference 1">↩</a>';

// Markdown that uses square brackets for something else, beside real blanks: the blanks the
// count and the Fill in list name, and the preview's HTML with exactly those as buttons.
const BRACKETS: [string, string, string[], string][] = [
  [
    "a reference link with its definition",
    `See [the docs][ref] and [ref].\n\n[ref]: ${DOCS}`,
    [],
    `<p>See ${link(DOCS, "the docs")} and ${link(DOCS, "ref")}.</p>\n`,
  ],
  [
    "a reference link without a definition",
    "[the docs][nowhere] for [Company name]",
    ["nowhere", "Company name"],
    `<p>[the docs]${fill("nowhere")} for ${fill("Company name")}</p>\n`,
  ],
  [
    "a code span",
    "Use `[NOT A BLANK]` for [Company name].",
    ["Company name"],
    `<p>Use <code>[NOT A BLANK]</code> for ${fill("Company name")}.</p>\n`,
  ],
  [
    "a code span holding a name that is a blank later",
    "`[Company name]` then [Company name]",
    ["Company name"],
    `<p><code>[Company name]</code> then ${fill("Company name")}</p>\n`,
  ],
  [
    "escaped brackets",
    "\\[ESCAPED\\] and \\[HALF] stay text",
    [],
    "<p>[ESCAPED] and [HALF] stay text</p>\n",
  ],
  [
    "fenced and indented code blocks",
    "```\n[In code]\n```\n\n    [Indented code]\n\n[Company name]",
    ["Company name"],
    `<pre><code>[In code]\n</code></pre>\n<pre><code>[Indented code]\n</code></pre>\n<p>${fill("Company name")}</p>\n`,
  ],
  [
    "nested brackets and a blank inside a link's text",
    "[[Nested name]] and [write to [Contact email]](mailto:a@b.example)",
    ["Nested name", "Contact email"],
    `<p>[${fill("Nested name")}] and ${link("mailto:a@b.example", 'write to <span class="pages-fill" title="Fill in">Contact email</span>')}</p>\n`,
  ],
  [
    "footnotes beside real blanks",
    "Kept [RETENTION PERIOD].[^1]\n\n[^1]: Ask [Contact email].",
    ["RETENTION PERIOD", "Contact email"],
    `<p>Kept ${fill("RETENTION PERIOD")}.${NOTE_REF}</p>\n` +
      notes(`<p>Ask ${fill("Contact email")}. ${BACK}</p>\n`),
  ],
  [
    "a code span and blanks in a quote's wrapped lines",
    "> quoted [Company name]\n> and `[x y]` then\n> [Contact email]",
    ["Company name", "Contact email"],
    `<blockquote>\n<p>quoted ${fill("Company name")}\nand <code>[x y]</code> then\n${fill("Contact email")}</p>\n</blockquote>\n`,
  ],
];

describe("blanks in Markdown that uses brackets for something else", () => {
  it.each(BRACKETS)("%s", (_, markdown, names, html) => {
    expect(blanksOf(markdown)).toEqual(names);
    expect(missingBlanks([markdown], [])).toEqual(names);
    expect(renderMarkdown(markdown)).toBe(html);
  });

  it("fills only the blanks, also after the same name in code and with Windows line breaks", () => {
    const variables = [
      { name: "Company name", value: "Acme" },
      { name: "ref", value: "NO" },
      { name: "NOT A BLANK", value: "NO" },
    ];
    expect(
      fillBlanks(
        "`[Company name]` and `[NOT A BLANK]`\r\n\r\n```\r\n[Company name]\r\n```\r\n\r\n[Company name] [x][ref] [ref]\r\n\r\n[ref]: https://example.com\r\n",
        variables,
        "en-US",
      ),
    ).toBe(
      "`[Company name]` and `[NOT A BLANK]`\r\n\r\n```\r\n[Company name]\r\n```\r\n\r\nAcme [x][ref] [ref]\r\n\r\n[ref]: https://example.com\r\n",
    );
  });

  it("keeps the bare rule for a document the lexer cannot read", () => {
    const deep = "> ".repeat(40) + "[Company name] `[Code name]`";
    expect(blanksOf(deep)).toEqual(["Company name", "Code name"]);
  });
});
