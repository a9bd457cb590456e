import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { uiStore } from "../store/uiStore";
import { consoleAddressError, PlayConsoleLinkDialog } from "./PlayConsoleLinkDialog";
import { renderWithBackend, testProject } from "./testSupport";

describe("Play Console link", () => {
  it.each([
    ["", null],
    ["https://play.google.com/console/u/0/developers/123/app/456/app-dashboard", null],
    ["https://play.google.com/console/developers/123", "Open the app itself, then copy the address."],
    ["http://play.google.com/console/developers/123/app/456", "This is not a Play Console address."],
    ["https://example.com/console/developers/123/app/456", "This is not a Play Console address."],
    ["https://play.google.com/console/developers/abc/app/456", "This is not a Play Console address."],
  ])("%s", (text, message) => {
    expect(consoleAddressError(text)).toBe(message);
  });

  it("stores the ids on the project, and removes them", async () => {
    const link = vi.fn(() => null);
    const backend = createFakeBackend({ mutations: { "projects:setPlayConsoleLink": link } });
    const onClose = vi.fn();
    const project = testProject({ playPackageName: "com.orbit", playDeveloperId: "1", playConsoleAppId: "2" });
    renderWithBackend(<PlayConsoleLinkDialog project={project} onClose={onClose} />, backend, project);
    const save = screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("App address"), { target: { value: " https://play.google.com/console/developers/123/app/456 " } });
    await act(async () => fireEvent.click(save));
    expect(link).toHaveBeenLastCalledWith({ projectId: "p1", developerId: "123", appId: "456" });
    expect(uiStore.getState().projects[0]).toMatchObject({ playDeveloperId: "123", playConsoleAppId: "456" });
    expect(onClose).toHaveBeenCalled();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Remove" })));
    expect(link).toHaveBeenLastCalledWith({ projectId: "p1" });
    expect(uiStore.getState().projects[0]?.playDeveloperId).toBeUndefined();
  });
});
