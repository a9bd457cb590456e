import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import {
  FAILED_NOTICE,
  MAX_NESTING,
  TOO_DEEP_NOTICE,
  markdownHtml,
} from "./markdownHtml";
import { isSafeDestination, renderMarkdown } from "./markdownView";

function dom(markdown: string): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = renderMarkdown(markdown);
  return root;
}

const HOSTILE: [string, string][] = [
  ["script", "<script>alert(1)</script>"],
  ["img onerror", '<img src=x onerror="alert(1)">'],
  ["iframe", '<iframe src="https://evil.example"></iframe>'],
  ["html block", '<div onclick="alert(1)">\n\n*hi*\n\n</div>'],
  ["inline svg", '<svg onload="alert(1)"></svg>'],
  ["mixed case scheme", "[x](JaVaScRiPt:alert(1))"],
  ["entity-encoded scheme", "[x](&#106;avascript&#58;alert(1))"],
  ["named entity colon", "[x](javascript&colon;alert(1))"],
  ["tab in scheme", "[x](java\tscript:alert(1))"],
  ["line break in scheme", "[x](<java\nscript:alert(1)>)"],
  ["percent-encoded scheme", "[x](%6Aavascript:alert(1))"],
  ["autolink", "<javascript:alert(1)>"],
  ["vbscript", "[x](vbscript:msgbox(1))"],
  ["file", "[x](file:///etc/passwd)"],
  [
    "data html link",
    "[x](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)",
  ],
  ["data image", "![x](data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=)"],
  ["reference link", "[x][r]\n\n[r]: javascript:alert(1)"],
];

describe("hostile Markdown", () => {
  it.each(HOSTILE)("%s leaves nothing active", (_, markdown) => {
    const root = dom(markdown);
    expect(
      root.querySelector("script, iframe, svg, object, embed, style, div"),
    ).toBeNull();
    for (const element of root.querySelectorAll("*")) {
      for (const attribute of element.attributes) {
        expect(attribute.name.startsWith("on")).toBe(false);
        if (attribute.name === "href" || attribute.name === "src") {
          expect(isSafeDestination(attribute.value)).toBe(true);
          expect(attribute.value.toLowerCase()).not.toMatch(
            /^\s*(javascript|vbscript|file|data):/,
          );
        }
      }
    }
  });

  it("shows raw HTML as text", () => {
    expect(dom("<b>bold</b> and <script>x</script>").textContent).toContain(
      "<b>bold</b>",
    );
  });

  it("opens links in a new window without referrer and keeps footnote anchors in place", () => {
    const root = dom("See [site](https://example.com).[^1]\n\n[^1]: A note.");
    const link = root.querySelector('a[href="https://example.com"]')!;
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    const footnote = root.querySelector('a[href^="#"]')!;
    expect(footnote.getAttribute("target")).toBeNull();
  });

  it("turns remaining blanks into fill buttons, but not link texts", () => {
    expect(
      renderMarkdown("[Company name] and [a link](https://x.example)"),
    ).toBe(
      '<p><a href="#fill:Company%20name" class="pages-fill" title="Fill in">Company name</a> and <a href="https://x.example" target="_blank" rel="noopener noreferrer">a link</a></p>\n',
    );
    const button = dom("Contact [Contact email].").querySelector(
      "a.pages-fill",
    )!;
    expect(button.getAttribute("href")).toBe("#fill:Contact%20email");
    expect(button.getAttribute("title")).toBe("Fill in");
  });
});

describe("footnotes", () => {
  const NOTED =
    "We keep data for [RETENTION PERIOD].[^1]\n\n[^1]: Backups go after 30 days; ask [Contact email].\n";

  it("are never blanks: only the real blanks become fill buttons", () => {
    const root = dom(NOTED);
    expect(
      [...root.querySelectorAll("a.pages-fill")].map((a) => a.textContent),
    ).toEqual(["RETENTION PERIOD", "Contact email"]);
  });

  it("render the reference and the definition", () => {
    const root = dom(NOTED);
    const reference = root.querySelector("sup a")!;
    expect(reference.textContent).toBe("1");
    expect(reference.getAttribute("href")).toBe("#footnote-1");
    const note = root.querySelector("section.footnotes li#footnote-1")!;
    expect(note.textContent).toContain(
      "Backups go after 30 days; ask Contact email.",
    );
    expect(root.querySelector("p")!.textContent).toBe(
      "We keep data for RETENTION PERIOD.1",
    );
  });
});

describe("documents the renderer cannot take", () => {
  const nestedList = (levels: number) =>
    Array.from({ length: levels }, (_, i) => `${"  ".repeat(i)}- item`).join(
      "\n",
    );
  it.each([
    ["3,000 quotes", "> ".repeat(3000) + "deep", TOO_DEEP_NOTICE],
    ["a list nested 3,000 levels", nestedList(3000), TOO_DEEP_NOTICE],
    ["a list nested 600 levels", nestedList(600), TOO_DEEP_NOTICE],
    ["list markers on one line", "- ".repeat(3000) + "x", TOO_DEEP_NOTICE],
    ["tab-indented quotes", "\t> ".repeat(12) + "x", TOO_DEEP_NOTICE],
    [
      "emphasis nested 3,000 times",
      "*a ".repeat(3000) + "x" + " a*".repeat(3000),
      FAILED_NOTICE,
    ],
  ])("%s show as plain text with the reason", (_, markdown, notice) => {
    expect(markdownHtml(markdown)).toEqual({ kind: "text", notice });
    const root = dom(markdown);
    expect(root.querySelector("pre")!.textContent).toBe(markdown);
    expect(root.querySelector("blockquote, ul, em")).toBeNull();
    // The renderer is sound again afterwards.
    expect(dom("> fine").querySelector("blockquote")!.textContent).toContain(
      "fine",
    );
  });

  it("formats nesting up to the limit", () => {
    const root = dom("> ".repeat(MAX_NESTING) + "deep");
    expect(root.querySelectorAll("blockquote")).toHaveLength(MAX_NESTING);
    expect(dom(nestedList(MAX_NESTING / 2)).querySelectorAll("ul")).toHaveLength(
      MAX_NESTING / 2,
    );
  });

  it("links 2,000 distinct blanks in one pass", () => {
    const names = Array.from({ length: 2000 }, (_, i) => `NAME ${i}`);
    const buttons = dom(names.map((n) => `[${n}]`).join(" ")).querySelectorAll(
      "a.pages-fill",
    );
    expect(buttons).toHaveLength(2000);
    expect(buttons[1999]!.getAttribute("href")).toBe("#fill:NAME%201999");
  });
});

const GFM_FIXTURES = [
  "# Title\n\nText with ~~strike~~ and https://example.com.\n\n- [x] done\n- [ ] open\n\n| a | b |\n|---|---|\n| 1 | 2 |\n",
  "## Data\n\n> quote\n\n```\ncode\n```\n\n---\n\n1. one\n2. two\n",
  "Para <span>inline</span>\n\n<div>\nblock\n</div>\n\nAfter [bad](javascript:alert(1)) and <javascript:alert(2)>\n",
  "![img](data:text/html,x) [ok](https://ok.example) [f](file:///x) [v](VBSCRIPT:x)\n",
];

function blocks(html: string): string[] {
  const root = document.createElement("div");
  root.innerHTML = html;
  return [...root.children]
    .map((child) => child.tagName.toLowerCase())
    .filter((tag) => tag !== "section");
}

function cmarkGfm(markdown: string): string {
  const extensions = [
    "table",
    "strikethrough",
    "autolink",
    "tasklist",
    "footnotes",
  ].flatMap((e) => ["--extension", e]);
  return execFileSync("cmark-gfm", extensions, {
    input: markdown,
    encoding: "utf8",
  });
}

describe("agreement with cmark-gfm's safe mode", () => {
  it.each(GFM_FIXTURES.map((fixture, i) => [i, fixture]))(
    "fixture %i",
    (_, markdown) => {
      const reference = cmarkGfm(markdown as string);
      const ours = renderMarkdown(markdown as string);
      const referenceBlocks = blocks(reference).filter((tag) => tag !== "div");
      expect(blocks(ours)).toEqual(referenceBlocks);

      const referenceRoot = document.createElement("div");
      referenceRoot.innerHTML = reference;
      const suppressed = [
        ...referenceRoot.querySelectorAll("a[href=''], img[src='']"),
      ].length;
      const root = dom(markdown as string);
      const active = [...root.querySelectorAll("a[href], img[src]")].map(
        (e) => e.getAttribute("href") ?? e.getAttribute("src")!,
      );
      expect(active.every(isSafeDestination)).toBe(true);
      const referenceActive = [
        ...referenceRoot.querySelectorAll(
          "a[href]:not([href='']), img[src]:not([src=''])",
        ),
      ].length;
      expect(active.length).toBe(referenceActive);
      expect(suppressed + referenceActive).toBeGreaterThanOrEqual(
        active.length,
      );
    },
  );
});
