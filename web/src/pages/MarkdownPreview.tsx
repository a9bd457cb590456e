import { useEffect, useRef, useState } from "react";
import { FAILED_NOTICE } from "./markdownHtml";
import { renderMarkdownLater } from "./markdownRenderer";
import { FILL_PREFIX, safeFragment } from "./markdownView";

/** How long the preview waits after the last change before it follows. */
export const PREVIEW_DELAY_MS = 250;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The safe DOM of rendered pieces, one piece per task; null when overtaken meanwhile. */
async function buildDocument(
  pieces: readonly string[],
  overtaken: () => boolean,
): Promise<DocumentFragment | null> {
  const built = document.createDocumentFragment();
  for (const [index, piece] of pieces.entries()) {
    if (index > 0) await nextTask();
    if (overtaken()) return null;
    const safe = safeFragment(piece);
    if (pieces.length === 1) return safe;
    // Pieces out of sight are laid out only when scrolled to.
    const holder = document.createElement("div");
    holder.className = "pages-piece";
    holder.append(safe);
    built.append(holder);
  }
  return built;
}

interface PlainText {
  text: string;
  notice: string;
}

/**
 * A document's rendering, following the text a short pause after it changes. The Markdown is
 * rendered in a worker and made safe here a piece at a time, so typing never waits for it; a
 * document that cannot be formatted shows as plain text with the reason.
 */
export function MarkdownPreview(props: {
  markdown: string;
  onFill: () => void;
}) {
  const { markdown } = props;
  const host = useRef<HTMLDivElement>(null);
  const shownOnce = useRef(false);
  const [plain, setPlain] = useState<PlainText | null>(null);

  useEffect(() => {
    let overtaken = false;
    const show = async () => {
      const result = await renderMarkdownLater(markdown);
      if (overtaken || !result) return;
      if (result.kind === "text") {
        setPlain({ text: markdown, notice: result.notice });
        return;
      }
      let built: DocumentFragment | null;
      try {
        built = await buildDocument(result.pieces, () => overtaken);
      } catch {
        setPlain({ text: markdown, notice: FAILED_NOTICE });
        return;
      }
      if (!built || overtaken) return;
      host.current?.replaceChildren(built);
      setPlain(null);
    };
    const timer = setTimeout(
      () => void show(),
      shownOnce.current ? PREVIEW_DELAY_MS : 0,
    );
    shownOnce.current = true;
    return () => {
      overtaken = true;
      clearTimeout(timer);
    };
  }, [markdown]);

  return (
    <>
      {plain && (
        <div className="pages-document">
          <p role="status" className="pages-warning">
            {plain.notice}
          </p>
          <pre className="pages-plain">{plain.text}</pre>
        </div>
      )}
      <div
        ref={host}
        className="pages-document"
        hidden={plain !== null}
        onClick={(event) => {
          const link = (event.target as Element).closest("a");
          if (link?.getAttribute("href")?.startsWith(FILL_PREFIX)) {
            event.preventDefault();
            props.onFill();
          }
        }}
      />
    </>
  );
}
