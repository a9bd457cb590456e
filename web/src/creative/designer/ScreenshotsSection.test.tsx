import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { BackendContext } from "../../backend/hooks";
import { uiStore } from "../../store/uiStore";
import { ScreenshotsSection } from "./ScreenshotsSection";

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
    const picker = screen.getByRole("combobox", { name: "Media type" });
    expect(picker.textContent).toContain("Ad videos");
    await user.click(picker);
    expect([...document.querySelectorAll(".tv-select-group")].map((g) => g.textContent)).toEqual(["Marketing", "Desktop"]);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Ad videos", "Mac installer"]);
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
});
