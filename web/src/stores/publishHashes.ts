// The digests a publish plan compares: of the bytes sent, and of what a rendered screenshot came from.
import { localeCollator } from "../kit/collation";
import { blobSha256Hex, bytesSha256Hex } from "../uploads/r2Uploads";

/** Lower-case hex SHA-256 of bytes. */
export async function sha256Hex(bytes: ArrayBuffer | Uint8Array | Blob): Promise<string> {
  return bytes instanceof Blob ? blobSha256Hex(bytes) : bytesSha256Hex(bytes);
}

export interface SourceAsset {
  assetId: string;
  url: string;
}

// One fixed locale: the hash is stored natively and compared by later plans, so it must not change
// with the user's language settings.
const assetOrder = localeCollator(undefined, ["en"]);

/**
 * The digest of what a rendered screenshot came from: slot, locale, the localized artboard's JSON
 * text and the [asset id, URL] pairs of the assets that text names. An unchanged design gives the
 * same digest, so a plan can keep the screenshots published from it.
 */
export async function designSourceHash(input: { slot: string; locale: string; artboard: unknown; assets: readonly SourceAsset[] }): Promise<string> {
  const design = JSON.stringify(input.artboard);
  const files = input.assets
    .filter((a) => design.includes(a.assetId))
    .map((a) => [a.assetId, a.url] as [string, string])
    .sort((a, b) => assetOrder.compare(a[0], b[0]));
  const text = JSON.stringify({ slot: input.slot, locale: input.locale, design, files });
  return sha256Hex(new TextEncoder().encode(text));
}
