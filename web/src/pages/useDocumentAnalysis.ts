import { useEffect, useMemo, useRef, useState } from "react";
import type { DocumentAnalysis, DocumentRequest } from "./documentAnalysis";
import { analyseLater } from "./markdownRenderer";
import type { PageVariable } from "./pageBlanks";
import { PAGE_MAX_BYTES } from "./pageSize";
import { afterTypingPause } from "./typingPause";

/** How long the analysis (and with it the preview) waits after the last change before it follows. */
export const PREVIEW_DELAY_MS = 250;

/**
 * The latest finished analysis of the document (filled text, missing blanks, preview), made in
 * the Markdown worker a short pause after the text changes, at once for the first text; and
 * whether it is of the current text. An analysis overtaken before it starts is dropped.
 */
export function useDocumentAnalysis(
  markdown: string,
  variables: readonly PageVariable[],
  locale: string,
): { analysis: DocumentAnalysis | null; current: boolean } {
  const variablesKey = JSON.stringify(variables);
  const request = useMemo<DocumentRequest>(
    () => ({ markdown, variables: JSON.parse(variablesKey) as PageVariable[], locale }),
    [markdown, variablesKey, locale],
  );
  // More characters than the limit has bytes: too long to save, known without the worker.
  const tooLong = useMemo<DocumentAnalysis | null>(
    () => (request.markdown.length > PAGE_MAX_BYTES ? { kind: "too long", request } : null),
    [request],
  );
  const [analysis, setAnalysis] = useState<DocumentAnalysis | null>(null);
  const analysedOnce = useRef(false);

  useEffect(() => {
    if (tooLong) return;
    let overtaken = false;
    const cancel = afterTypingPause(
      () =>
        void analyseLater(request).then((result) => {
          if (result && !overtaken) setAnalysis(result);
        }),
      analysedOnce.current ? PREVIEW_DELAY_MS : 0,
    );
    analysedOnce.current = true;
    return () => {
      overtaken = true;
      cancel();
    };
  }, [request, tooLong]);

  if (tooLong) return { analysis: tooLong, current: true };
  return { analysis, current: analysis?.request === request };
}
