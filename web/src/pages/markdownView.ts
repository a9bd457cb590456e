// Documents rendered as GitHub-flavoured Markdown without raw HTML: HTML in the text shows as
// text, links and images with a script, file or data address stay inactive, and the result
// passes through DOMPurify. Documents come from AI answers and imported files.
import DOMPurify from "dompurify";
import { Marked, type Tokens } from "marked";
import markedFootnote from "marked-footnote";
import { blanksOf } from "./pageBlanks";

export const FILL_PREFIX = "#fill:";
const BLOCKED_SCHEMES = new Set(["javascript", "vbscript", "file", "data"]);

function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

function decodeEntities(text: string): string {
  const area = document.createElement("textarea");
  area.innerHTML = text;
  return area.value;
}

/** Whether an address may become an active link or image: no script, file or data scheme. */
export function isSafeDestination(href: string): boolean {
  let plain = href;
  try {
    plain = decodeURIComponent(href);
  } catch {
    // Keep the text as written.
  }
  // Browsers ignore control characters and blanks inside a scheme; so does this check.
  const squeezed = [...decodeEntities(decodeEntities(plain))]
    .filter((ch) => {
      const code = ch.codePointAt(0)!;
      return code > 0x20 && (code < 0x7f || code > 0x9f);
    })
    .join("");
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(squeezed)?.[1]?.toLowerCase();
  return scheme === undefined || !BLOCKED_SCHEMES.has(scheme);
}

function createMarked(): Marked {
  const marked = new Marked({ gfm: true, breaks: false });
  marked.use(markedFootnote());
  marked.use({
    renderer: {
      html(token: Tokens.HTML | Tokens.Tag) {
        return escapeHtml(token.text);
      },
      link(token: Tokens.Link) {
        const inner = this.parser.parseInline(token.tokens);
        if (!isSafeDestination(token.href)) return inner;
        const title = token.title ? ` title="${escapeHtml(token.title)}"` : "";
        return `<a href="${escapeHtml(token.href)}"${title}>${inner}</a>`;
      },
      image(token: Tokens.Image) {
        if (!isSafeDestination(token.href)) return escapeHtml(token.text);
        const title = token.title ? ` title="${escapeHtml(token.title)}"` : "";
        return `<img src="${escapeHtml(token.href)}" alt="${escapeHtml(token.text)}"${title}>`;
      },
    },
  });
  return marked;
}

let shared: Marked | undefined;
let purifier: ReturnType<typeof DOMPurify> | undefined;

function purify(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  purifier.addHook("afterSanitizeAttributes", (node) => {
    if (node.tagName !== "A") return;
    const href = node.getAttribute("href") ?? "";
    if (href.startsWith(FILL_PREFIX)) {
      node.setAttribute("class", "pages-fill");
      node.setAttribute("title", "Fill in");
      return;
    }
    if (href.startsWith("#")) return;
    node.setAttribute("target", "_blank");
    node.setAttribute("rel", "noopener noreferrer");
  });
  return purifier;
}

/** Turns each remaining blank into a link that opens the Company info view. */
export function linkBlanks(markdown: string): string {
  let text = markdown;
  for (const name of blanksOf(markdown)) {
    const blank = `[${name}]`;
    const link = `[${name}](${FILL_PREFIX}${encodeURIComponent(name)})`;
    text = text.replace(
      new RegExp(
        `${blank.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}(?![([])`,
        "g",
      ),
      link,
    );
  }
  return text;
}

/** Safe HTML for a document's Markdown. */
export function renderMarkdown(markdown: string): string {
  shared ??= createMarked();
  const html = shared.parse(linkBlanks(markdown), { async: false });
  return purify().sanitize(html, {
    FORBID_TAGS: ["style", "script", "iframe", "object", "embed", "form"],
    ADD_ATTR: ["target"],
  });
}
