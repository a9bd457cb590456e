import type { Resource } from "../shared/sync/syncSource";

/** One attribute of an App Store Connect resource, when there is one. */
export const attr = (r: Resource | null | undefined, key: string): unknown => r?.attributes?.[key];
/** A value as text: a string as it is, anything else as "". */
export const text = (v: unknown) => (typeof v === "string" ? v : "");
