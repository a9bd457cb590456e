// Files that no object storage took: in the browser demonstration an upload is not sent anywhere,
// so the page keeps the file itself for as long as it lives and shows it from a blob address.

const files = new Map<string, string>();

/**
 * Keeps `body` under `objectKey`, in place of an earlier file of that key. The earlier address is
 * not revoked: a view may still show it.
 */
export function keepPageFile(objectKey: string, body: Blob): void {
  files.set(objectKey, URL.createObjectURL(body));
}

/** The address of a file the page keeps, or undefined. */
export function pageFileUrl(objectKey: string): string | undefined {
  return files.get(objectKey);
}
