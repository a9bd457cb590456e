// What "Write texts" sends to the hosted backend's AI: the brief, the sizes and, when asked, the
// screenshots themselves as AI uploads.
import type { BackendClient } from "../../backend/client";
import { uploadAiImage } from "../../uploads/aiUploads";
import { renderStill, type UrlLookup } from "../artboardRenderer";
import { artboardInLanguage } from "../document";
import { shrunkSize } from "../imageExport";
import type { DesignDocument } from "../../shared/design/schema";
import type { CopyRequest, CopySuggestions } from "./WriteTextsDialog";

export const READ_SIDE = 1024;

export function briefOrDefault(brief: unknown, projectName: string): unknown {
  return (
    brief ?? {
      summary: `${projectName} helps customers get meaningful work done with less friction.`,
      audience: ["Modern app users"],
      features: ["Fast workflow", "Clear progress", "Beautiful experience"],
      differentiators: ["Focused and simple"],
      tone: "premium",
      keywords: ["productivity", "focus", "planning"],
    }
  );
}

export async function generateCopy(
  backend: BackendClient,
  input: { projectId: string; projectName: string; brief: unknown; locale: string; document: DesignDocument; urls: UrlLookup },
  request: CopyRequest,
  upload: (url: string, image: Blob) => Promise<string> = uploadAiImage,
): Promise<CopySuggestions> {
  const { projectId, document } = input;
  const screenshotIds: string[] = [];
  if (request.readScreenshots) {
    for (const artboard of document.artboards) {
      const { width, height } = shrunkSize(artboard.width, artboard.height, READ_SIDE);
      const picture = await renderStill(artboardInLanguage(artboard, input.locale, document.locale), input.urls, { size: { width, height } });
      const address = await backend.mutation<string>("ai/uploads:createAiUploadUrl", { projectId });
      screenshotIds.push(await upload(address, picture));
    }
  }
  const answer = await backend.action<{ screenshotHeadlines?: string[]; screenshotSubheadlines?: string[] }>("ai/storeCopy:generateApple", {
    projectId,
    brief: briefOrDefault(input.brief, input.projectName),
    locale: input.locale,
    screenshotCount: document.artboards.length,
    headlineMaxChars: request.headlineMaxChars,
    includeSubheadlines: request.subtitles,
    ...(screenshotIds.length > 0 ? { screenshotIds } : {}),
    ...(request.instructions ? { instructions: request.instructions } : {}),
  });
  const headlines = answer.screenshotHeadlines ?? [];
  return { headlines, ...(request.subtitles && answer.screenshotSubheadlines ? { subtitles: answer.screenshotSubheadlines } : {}) };
}
