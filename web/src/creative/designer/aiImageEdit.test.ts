import { describe, expect, it } from "vitest";
import { BANNER_PROMPT, DESCRIBE_CHANGE, EDIT_FAILED, editedFileName, editJobs, editPrompt, referencePictures, type ImageJob } from "./aiImageEdit";

const job = (id: string, status: string, extra: Partial<ImageJob> = {}): ImageJob => ({ id, kind: "image_edit", target: "asset:a1", status, outputs: status === "complete" ? [{ url: `u-${id}` }] : [], seen: false, applied: false, ...extra });

describe("the image-edit jobs of a target", () => {
  it("shows the latest completed result, waits for a running job and reports a failure once", () => {
    const jobs = [
      job("j1", "complete", { seen: true }),
      job("j2", "complete"),
      job("j3", "failed"),
      job("j4", "running"),
      job("old", "complete", { applied: true }),
      job("other", "complete", { target: "banner" }),
      job("logo", "complete", { kind: "logo_concepts" }),
    ];
    expect(editJobs(jobs, "asset:a1")).toEqual({
      result: "u-j2",
      running: true,
      failed: { ids: ["j3"], error: EDIT_FAILED },
      unseen: ["j2", "j3"],
      open: ["j1", "j2", "j3", "j4"],
    });
    expect(editJobs([job("j5", "failed", { error: "Too busy" })], "asset:a1").failed).toEqual({ ids: ["j5"], error: "Too busy" });
  });
});

describe("the edit prompt and file name", () => {
  it.each([
    ["  darker  ", false, false, "darker"],
    ["", true, false, BANNER_PROMPT],
  ])("%j (banner %s, result %s) sends %j", (text, banner, result, sent) => {
    expect(editPrompt(text, banner, result)).toBe(sent);
  });

  it("needs a prompt once there is a result, and outside banners", () => {
    expect(() => editPrompt(" ", true, true)).toThrow(DESCRIBE_CHANGE);
    expect(() => editPrompt("", false, false)).toThrow(DESCRIBE_CHANGE);
  });

  it("names the saved file after its source", () => {
    expect([editedFileName("garden.webp"), editedFileName("feature-graphic.png"), editedFileName("plain")]).toEqual(["garden-ai.png", "feature-graphic-ai.png", "plain-ai.png"]);
  });
});

describe("references from the assets", () => {
  it("offers the mockups without their portrait suffix and only usable assets of each kind", () => {
    const mockups = referencePictures("Mockups", []);
    expect(mockups[0]).toEqual({ name: "iPhone", url: "/mockups/mockup-iphone.webp" });
    expect(mockups.map((m) => m.name)).toContain("Android");
    expect(mockups.some((m) => m.name.endsWith(" portrait"))).toBe(false);
    const assets = [
      { assetId: "s1", kind: "screenshot" as const, url: "u1", fileName: "home.png" },
      { assetId: "s2", kind: "screenshot" as const, url: "u2", missing: true },
      { assetId: "i1", kind: "image" as const, url: "u3" },
      { assetId: "l1", kind: "image" as const, url: "u4", logo: true },
      { assetId: "i2", kind: "image" as const },
    ];
    expect(referencePictures("Screenshots", assets)).toEqual([{ name: "home.png", url: "u1" }]);
    expect(referencePictures("Images", assets)).toEqual([{ name: "Untitled image", url: "u3" }]);
    expect(referencePictures("Renders", assets)).toEqual([]);
  });
});
