import { memo, useEffect, useRef, useState } from "react";
import {
  PREVIEW_WAITS_NOTICE,
  type DocumentAnalysis,
} from "./documentAnalysis";
import { FAILED_NOTICE } from "./markdownHtml";
import { FILL_PREFIX, safeFragment } from "./markdownView";

/** A time when the page has nothing else to do, or soon. */
const idle = () =>
  new Promise<void>((resolve) => {
    if (typeof requestIdleCallback === "function")
      requestIdleCallback(() => resolve(), { timeout: 200 });
    else setTimeout(resolve, 0);
  });

interface ShownPiece {
  html: string;
  holder: HTMLElement;
}

/** One piece of the rendering in its holder. */
function pieceHolder(html: string): HTMLElement {
  const holder = document.createElement("div");
  holder.className = "pages-piece";
  holder.append(safeFragment(html));
  return holder;
}

/**
 * The pieces for `pieces`: the shown ones that did not change are kept, the others are made
 * safe one at a time in idle moments. Null when overtaken meanwhile.
 */
async function piecesFor(
  pieces: readonly string[],
  shown: readonly ShownPiece[],
  overtaken: () => boolean,
): Promise<ShownPiece[] | null> {
  const next: ShownPiece[] = [];
  for (const [index, html] of pieces.entries()) {
    const same = shown[index];
    if (same?.html === html) {
      next.push(same);
      continue;
    }
    await idle();
    if (overtaken()) return null;
    next.push({ html, holder: pieceHolder(html) });
  }
  return next;
}

/** Puts the pieces into `host`, touching only those that changed. */
function patch(host: HTMLElement, pieces: readonly ShownPiece[]): void {
  const wanted = new Set<Element>(pieces.map((piece) => piece.holder));
  pieces.forEach(({ holder }, index) => {
    const present = host.children[index];
    if (present === holder) return;
    if (present && !wanted.has(present)) present.replaceWith(holder);
    else host.insertBefore(holder, present ?? null);
  });
  while (host.children.length > pieces.length) host.lastElementChild!.remove();
}

/**
 * The document's rendering from the editor's latest analysis. It is laid out on its own (see
 * `.pages-preview`), so typing beside it costs what typing in a bare text area costs; a new
 * analysis changes only the pieces that differ, and a newer one drops an unfinished update.
 */
export const MarkdownPreview = memo(function MarkdownPreview(props: {
  analysis: DocumentAnalysis | null;
  onFill: () => void;
}) {
  const { analysis } = props;
  const host = useRef<HTMLDivElement>(null);
  const shown = useRef<ShownPiece[]>([]);
  // The analysis whose rendering could not be made safe: its text shows plain instead.
  const [failed, setFailed] = useState<DocumentAnalysis | null>(null);
  const html =
    analysis?.kind === "html" && failed !== analysis ? analysis.pieces : null;

  useEffect(() => {
    const element = host.current;
    if (!html || !element) return;
    let overtaken = false;
    void piecesFor(html, shown.current, () => overtaken)
      .then((next) => {
        if (!next || overtaken) return;
        patch(element, next);
        shown.current = next;
      })
      .catch(() => {
        if (overtaken) return;
        shown.current = [];
        element.replaceChildren();
        setFailed(analysis);
      });
    return () => {
      overtaken = true;
    };
  }, [html, analysis]);

  return (
    <div className="pages-preview">
      {analysis?.kind === "too long" && (
        <p role="status" className="pages-preview-notice">
          {PREVIEW_WAITS_NOTICE}
        </p>
      )}
      {analysis && analysis.kind !== "too long" && html === null && (
        <div className="pages-document">
          <p role="status" className="pages-warning">
            {analysis.kind === "text" ? analysis.notice : FAILED_NOTICE}
          </p>
          <pre className="pages-plain">{analysis.filled}</pre>
        </div>
      )}
      <div
        ref={host}
        className="pages-document"
        hidden={html === null}
        onClick={(event) => {
          const link = (event.target as Element).closest("a");
          if (link?.getAttribute("href")?.startsWith(FILL_PREFIX)) {
            event.preventDefault();
            props.onFill();
          }
        }}
      />
    </div>
  );
});
