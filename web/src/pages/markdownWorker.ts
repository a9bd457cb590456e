// Renders documents' Markdown away from the page's thread, so typing never waits for it.
import { markdownHtml } from "./markdownHtml";

interface Request {
  id: number;
  markdown: string;
}

self.onmessage = (event: MessageEvent<Request>) => {
  const { id, markdown } = event.data;
  self.postMessage({ id, result: markdownHtml(markdown) });
};
