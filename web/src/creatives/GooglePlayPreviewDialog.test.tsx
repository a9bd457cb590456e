import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UiProject } from "../store/uiStore";
import { GooglePlayPreviewDialog, type PreviewRenderer } from "./GooglePlayPreviewDialog";

const project: UiProject = { id: "p1", name: "Orbit", updatedAt: 0, document: null, documentHydrated: false, primaryLocale: "en-US", targets: ["play-phone", "play-wear", "play-tv"] };

function stubRenderer(count: number, fail = false): PreviewRenderer & { calls: unknown[][] } {
  const calls: unknown[][] = [];
  return {
    calls,
    artboards: (targetId) => (targetId === "play-phone" ? Array.from({ length: count }, () => ({ width: 1080, height: 1920 })) : null),
    render: async (...args) => {
      calls.push(args);
      if (fail) throw new Error("Picture missing: logo.png");
      return new Blob(["png"], { type: "image/png" });
    },
  };
}

async function choose(option: string) {
  fireEvent.click(screen.getByRole("combobox", { name: "Screenshots for" }));
  await act(async () => fireEvent.click(screen.getByRole("option", { name: option })));
}

let urls = 0;
beforeEach(() => {
  urls = 0;
  URL.createObjectURL = vi.fn(() => `blob:preview-${++urls}`);
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => vi.restoreAllMocks());

describe("GooglePlayPreviewDialog", () => {
  it("renders at most 8 artboards at a height of 416 and releases them when the target changes", async () => {
    const renderer = stubRenderer(10);
    const images = [{ locale: "en-US", imageType: "wearScreenshots", url: "https://img.example/wear.png", order: 0 }];
    render(<GooglePlayPreviewDialog project={project} locale="de-DE" designTargetId="play-phone" designedTargets={["play-phone"]} images={images} renderer={renderer} onClose={() => {}} />);
    expect(screen.getByText("Rendering your latest design…")).toBeTruthy();
    await act(async () => {});
    expect(renderer.calls).toHaveLength(8);
    expect(renderer.calls[0]).toEqual(["play-phone", 0, "de-DE", 234, 416]);
    expect(screen.getAllByRole("img", { name: /^Screenshot/ })).toHaveLength(8);
    expect(screen.getByText("Add a short description in your Google Play listing.")).toBeTruthy();

    await choose("Wear OS");
    expect(URL.revokeObjectURL).toHaveBeenCalledTimes(8);
    expect(screen.getByText("Wear OS screenshots must be square, at least 384 × 384, with no device frames or added marketing text.")).toBeTruthy();
    // Without a design the store's images of the primary language stand in.
    expect((screen.getByRole("img", { name: "Screenshot 1" }) as HTMLImageElement).src).toBe("https://img.example/wear.png");

    await choose("Android TV");
    expect(screen.getByText("Android TV also requires a TV banner. Manage that banner in Google Play Console.")).toBeTruthy();
    expect(screen.getByText("Add screenshots for this device to preview them here.")).toBeTruthy();
  });

  it("shows a failed render with Try again, which renders again", async () => {
    const renderer = stubRenderer(2, true);
    render(<GooglePlayPreviewDialog project={project} locale="en-US" designTargetId="play-phone" designedTargets={[]} listing={{ title: "Orbit Timer", video: "https://www.youtube.com/watch?v=x" }} images={[]} renderer={renderer} onClose={() => {}} />);
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toContain("Could not render the design. Check its source images and try again. Picture missing: logo.png");
    expect(screen.getByText("Orbit Timer")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Watch on YouTube" })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
    expect(renderer.calls).toHaveLength(4);
  });
});
