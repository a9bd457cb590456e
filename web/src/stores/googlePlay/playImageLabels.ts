// Google Play's image types as the interface names them: the API's names never reach the user.
import type { PublishOperation } from "../../native/types";

const LABELS: Readonly<Record<string, { one: string; many: string }>> = {
  phoneScreenshots: { one: "Phone screenshot", many: "phone screenshots" },
  sevenInchScreenshots: { one: "7-inch tablet screenshot", many: "7-inch tablet screenshots" },
  tenInchScreenshots: { one: "10-inch tablet screenshot", many: "10-inch tablet screenshots" },
  wearScreenshots: { one: "Wear OS screenshot", many: "Wear OS screenshots" },
  tvScreenshots: { one: "TV screenshot", many: "TV screenshots" },
  featureGraphic: { one: "Feature graphic", many: "the feature graphic" },
};

/** One image of the type, as a caption starts: "Feature graphic", "Phone screenshot". */
export const playImageLabel = (type: string): string => LABELS[type]?.one ?? type;

/** A plan row's title with the image type named as the interface names it. */
export function playOperationTitle(op: Pick<PublishOperation, "kind" | "summary" | "field">): string {
  if (op.kind !== "image_replace") return op.summary;
  const type = op.field ?? Object.keys(LABELS).find((t) => op.summary.includes(t));
  const label = type ? LABELS[type] : undefined;
  if (!type || !label) return op.summary;
  // "Replace the feature graphic" is already the plan's own wording.
  return op.summary.includes(label.many) ? op.summary : op.summary.replace(type, label.many);
}
