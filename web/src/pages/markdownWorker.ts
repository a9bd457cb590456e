// Analyses documents away from the page's thread, so typing never waits for it.
import { documentFindings, type DocumentRequest } from "./documentAnalysis";

self.onmessage = (event: MessageEvent<{ id: number; request: DocumentRequest }>) => {
  const { id, request } = event.data;
  self.postMessage({ id, result: documentFindings(request) });
};
