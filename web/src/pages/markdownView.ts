// Documents rendered as GitHub-flavoured Markdown without raw HTML: HTML in the text shows as
// text, links and images with a script, file or data address stay inactive, and the result
// passes through DOMPurify. Documents come from AI answers and imported files.
import DOMPurify from "dompurify";
import { FILL_PREFIX, markdownHtml } from "./markdownHtml";

export { FILL_PREFIX } from "./markdownHtml";
const BLOCKED_SCHEMES = new Set(["javascript", "vbscript", "file", "data"]);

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

const FORBID_TAGS = ["style", "script", "iframe", "object", "embed", "form"];

/** Links and images with a script, file or data address lose it: a link keeps its text, an image its description. */
function deactivateUnsafe(root: DocumentFragment): void {
  for (const link of root.querySelectorAll("a[href]"))
    if (!isSafeDestination(link.getAttribute("href")!))
      link.replaceWith(...link.childNodes);
  for (const image of root.querySelectorAll("img[src]"))
    if (!isSafeDestination(image.getAttribute("src")!))
      image.replaceWith(image.getAttribute("alt") ?? "");
}

/** One piece of rendered HTML made safe to show. */
export function safeFragment(html: string): DocumentFragment {
  const fragment = purify().sanitize(html, {
    FORBID_TAGS,
    ADD_ATTR: ["target"],
    RETURN_DOM_FRAGMENT: true,
  });
  if (!fragment) throw new Error("The document could not be made safe");
  deactivateUnsafe(fragment);
  return fragment;
}

/** Safe HTML for a document's Markdown; plain text when it cannot be formatted. */
export function renderMarkdown(markdown: string): string {
  const rendered = markdownHtml(markdown);
  if (rendered.kind === "text") {
    const pre = document.createElement("pre");
    pre.textContent = markdown;
    return pre.outerHTML;
  }
  const root = document.createElement("div");
  for (const piece of rendered.pieces) root.append(safeFragment(piece));
  return root.innerHTML;
}
