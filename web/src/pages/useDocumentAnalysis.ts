import { useEffect, useMemo, useRef, useState } from "react";
import type { DocumentAnalysis, DocumentRequest } from "./documentAnalysis";
import { analyseLater } from "./markdownRenderer";
import type { PageVariable } from "./pageBlanks";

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
  const [analysis, setAnalysis] = useState<DocumentAnalysis | null>(null);
  const analysedOnce = useRef(false);

  useEffect(() => {
    let overtaken = false;
    const timer = setTimeout(
      () =>
        void analyseLater(request).then((result) => {
          if (result && !overtaken) setAnalysis(result);
        }),
      analysedOnce.current ? PREVIEW_DELAY_MS : 0,
    );
    analysedOnce.current = true;
    return () => {
      overtaken = true;
      clearTimeout(timer);
    };
  }, [request]);

  return { analysis, current: analysis?.request === request };
}
