import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { BackendContext } from "../../backend/hooks";
import { uiStore } from "../../store/uiStore";
import { readArtFormat, writeArtFormat, writeScreenshotsMode } from "../../shared/design/rememberedModes";
import { ScreenshotsSection } from "./ScreenshotsSection";

// The video editor stands in as its props: the section's hand-over is what is tested here.
type VideoEditorProps = { store: string; toolbarStart?: ReactNode; onEditDesign?: (target: string) => void };
const videoEditor = vi.hoisted(() => ({ props: null as null | VideoEditorProps }));
vi.mock("../video/VideoEditor", () => ({
  VideoEditor: (props: VideoEditorProps) => {
    videoEditor.props = props;
    return (
      <div>
        {props.toolbarStart}
        <p>Video editor for {props.store}</p>
      </div>
    );
  },
}));

function show(targets: string[]) {
  uiStore.getState().addProject({ id: "p1", name: "Demo", updatedAt: 0, targets, document: null, documentHydrated: false });
  uiStore.getState().openProject("p1");
  return render(
    <BackendContext.Provider value={createFakeBackend()}>
      <ScreenshotsSection />
    </BackendContext.Provider>,
  );
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  uiStore.getState().removeProject("p1");
});

describe("ScreenshotsSection", () => {
  it("offers a Mac-only project ad videos and the Mac installer, opening on ad videos", async () => {
    const user = userEvent.setup();
    show(["mac-16-10"]);
    const picker = await screen.findByRole("combobox", { name: "Media type" });
    expect(picker.textContent).toContain("Ad videos");
    await user.click(picker);
    expect([...document.querySelectorAll(".tv-select-group")].map((g) => g.textContent)).toEqual(["Marketing", "Desktop"]);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Ad videos", "Mac installer"]);
  });

  it("keeps the focus on the media type when a video is chosen with the keys and its editor loads", async () => {
    const user = userEvent.setup();
    show(["iphone-69-portrait"]);
    screen.getByRole("combobox", { name: "Media type" }).focus();
    await user.keyboard("{Enter}");
    await user.click(screen.getByRole("option", { name: "App Store previews" }));
    await screen.findByText("Video editor for apple");
    expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "Media type" }));
  });

  it("remembers the header's video choice across visits", async () => {
    const user = userEvent.setup();
    const first = show(["iphone-69-portrait"]);
    await user.click(screen.getByRole("combobox", { name: "Media type" }));
    await user.click(screen.getByRole("option", { name: "App Store header" }));
    await user.click(screen.getByRole("radio", { name: "Video" }));
    first.unmount();
    uiStore.getState().removeProject("p1");

    show(["iphone-69-portrait"]);
    expect(screen.getByRole("combobox", { name: "Media type" }).textContent).toContain("App Store header");
    expect((screen.getByRole("radio", { name: "Video" }) as HTMLInputElement).checked).toBe(true);
  });

  it.each([
    ["apple-header", "App Store header", "header"],
    ["apple-search", "App Store search results", "search"],
  ] as const)("edits a video's %s scene in the image designer of that placement", async (target, label, placement) => {
    writeScreenshotsMode("p1", "videos");
    writeArtFormat("p1", placement, "video");
    show(["iphone-69-portrait"]);
    await screen.findByText("Video editor for apple");
    act(() => videoEditor.props!.onEditDesign!(target));
    expect(screen.getByRole("combobox", { name: "Media type" }).textContent).toContain(label);
    expect((screen.getByRole("radio", { name: "Image" }) as HTMLInputElement).checked).toBe(true);
    expect(readArtFormat("p1", placement)).toBe("image");
  });

  it("edits a video's other design scenes where they are made", async () => {
    writeScreenshotsMode("p1", "play-videos");
    show(["iphone-69-portrait", "play-phone"]);
    await screen.findByText("Video editor for play");
    act(() => videoEditor.props!.onEditDesign!("play-feature-graphic"));
    expect(screen.getByRole("combobox", { name: "Media type" }).textContent).toContain("Google Play feature graphic");

    writeScreenshotsMode("p1", "ad-videos");
    cleanup();
    uiStore.getState().removeProject("p1");
    show(["iphone-69-portrait", "play-phone"]);
    await screen.findByText("Video editor for ads");
    act(() => videoEditor.props!.onEditDesign!("play-phone"));
    // The request opens the Google Play screenshots on that device.
    expect(screen.getByRole("combobox", { name: "Media type" }).textContent).toContain("Google Play screenshots");
    expect(localStorage.getItem("talvoy:screenshot-target:p1")).toBe("play-phone");
  });
});
