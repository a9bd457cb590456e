// The size limit of a hosted document.

/** The most Markdown a document may hold, in bytes of UTF-8; a larger one is not saved. */
export const PAGE_MAX_BYTES = 400 * 1024;

export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}

function sizeText(bytes: number): string {
  return bytes >= 1024 * 1024
    ? `${(bytes / (1024 * 1024)).toFixed(1)} MB`
    : `${Math.ceil(bytes / 1024)} KB`;
}

/** The refusal of a document above the size limit; null when it fits. */
export function pageSizeProblem(markdown: string): string | null {
  const bytes = utf8Length(markdown);
  return bytes > PAGE_MAX_BYTES
    ? `This page is too large to save (${sizeText(bytes)}). A page can hold at most ${sizeText(PAGE_MAX_BYTES)} of text; shorten it to save it again.`
    : null;
}
