import { describe, expect, it } from "vitest";
import { playImageLabel, playOperationTitle } from "./playImageLabels";

describe("Google Play image types as the interface names them", () => {
  it.each([
    [{ kind: "image_replace", summary: "Replace featureGraphic", field: "featureGraphic" }, "Replace the feature graphic"],
    [{ kind: "image_replace", summary: "Replace the feature graphic", field: "featureGraphic" }, "Replace the feature graphic"],
    [{ kind: "image_replace", summary: "Replace phoneScreenshots with 5 rendered images", field: "phoneScreenshots" }, "Replace phone screenshots with 5 rendered images"],
    [{ kind: "image_replace", summary: "Replace tenInchScreenshots with 2 rendered images" }, "Replace 10-inch tablet screenshots with 2 rendered images"],
    [{ kind: "metadata_update", summary: "Update title", field: "title" }, "Update title"],
  ])("plan row %j reads %s", (op, title) => expect(playOperationTitle(op)).toBe(title));

  it.each([
    ["featureGraphic", "Feature graphic"],
    ["phoneScreenshots", "Phone screenshot"],
    ["sevenInchScreenshots", "7-inch tablet screenshot"],
  ])("an image of type %s is a %s", (type, label) => expect(playImageLabel(type)).toBe(label));
});
