import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { FakeBackend } from "../backend/fakeBackend";
import { installFakeBridge } from "../testing/fakeBridge";
import { callsOf, mountPages, openProject, pagesBackend } from "./pagesTestKit";

let backend: FakeBackend;
const calls = (name: string) => callsOf(backend, name);

beforeEach(() => {
  backend = pagesBackend();
  openProject({ locales: ["en-US", "de-DE"] });
});

afterEach(() => delete window.__TALVOY_BRIDGE__);

const mount = () => mountPages(backend);

describe("the Pages section", () => {
  it("creates the address, saves a new site and typed text, and undoes a typing step", async () => {
    mount();
    await screen.findByText("Website", { selector: "h2" });
    await waitFor(() =>
      expect(calls("pages:ensurePublishingIdentity")).toHaveLength(1),
    );
    await waitFor(() => expect(calls("sites:save")).toHaveLength(1));
    expect(calls("sites:save")[0]).toMatchObject({
      projectId: "p1",
      expectedRevision: 0,
    });
    // The new site asks for its preview token once it exists.
    await waitFor(() =>
      expect(calls("sites:ensurePreviewToken")).toEqual([{ projectId: "p1" }]),
    );

    const heading = screen.getAllByLabelText(/Heading/)[0] as HTMLInputElement;
    act(() => heading.focus());
    fireEvent.change(heading, { target: { value: "Plan" } });
    fireEvent.change(heading, { target: { value: "Plan your day" } });
    await waitFor(() => expect(calls("sites:save")).toHaveLength(2));
    const second = calls("sites:save")[1]!;
    expect(second.expectedRevision).toBe(1);
    expect(second.locales).toEqual([
      expect.objectContaining({ locale: "en-US" }),
    ]);

    fireEvent.click(screen.getByRole("button", { name: "Undo (Ctrl+Z)" }));
    expect(heading.value).toBe("");
  });

  it("shows the reload warning when the site changed elsewhere", async () => {
    mount();
    await screen.findByText("Website", { selector: "h2" });
    await waitFor(() => expect(calls("sites:save")).toHaveLength(1));
    const heading = screen.getAllByLabelText(/Heading/)[0] as HTMLInputElement;
    fireEvent.change(heading, { target: { value: "Mine" } });
    await act(() =>
      backend.mutation("sites:save", {
        projectId: "p1",
        expectedRevision: 1,
        locales: [],
      }),
    );
    expect(
      await screen.findByText(
        "The website changed elsewhere. Reload the app before editing further.",
        {},
      ),
    ).toBeTruthy();
    expect(heading.value).toBe("Mine");
  });

  it("saves Company info without blank values and reopens it next time", async () => {
    const view = mount();
    fireEvent.click(
      await screen.findByRole("button", { name: "Company info" }),
    );
    const name = (await screen.findByLabelText(
      "Company name",
    )) as HTMLInputElement;
    fireEvent.change(name, { target: { value: "  Acme GmbH " } });
    fireEvent.change(screen.getByLabelText("Contact email"), {
      target: { value: "   " },
    });
    await waitFor(
      () => expect(calls("pages:setPageVariables")).toHaveLength(1),
    );
    expect(calls("pages:setPageVariables")[0]).toEqual({
      projectId: "p1",
      variables: [{ name: "Company name", value: "Acme GmbH" }],
    });
    view.unmount();
    mount();
    expect(
      ((await screen.findByLabelText("Company name")) as HTMLInputElement)
        .value,
    ).toBe("Acme GmbH");
  });

  it("applies a template as one undo step", async () => {
    mount();
    await screen.findByText("Website", { selector: "h2" });
    const sectionCount = () =>
      document.querySelectorAll("[data-section]").length;
    expect(sectionCount()).toBe(4);
    fireEvent.click(screen.getByRole("button", { name: "Templates" }));
    fireEvent.click(screen.getByRole("radio", { name: "Minimal" }));
    expect(
      screen.getByText("Only the essentials, on one short page."),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Use template" }));
    expect(sectionCount()).toBe(3);
    expect(
      (screen.getAllByLabelText(/Heading/)[0] as HTMLInputElement).value,
    ).toBe("Make time for a little play");
    fireEvent.click(screen.getByRole("button", { name: "Undo (Ctrl+Z)" }));
    expect(sectionCount()).toBe(4);
  });

  it("fills the bundle id from the backend's defaults and the Team ID from the App Store key", async () => {
    const bridge = installFakeBridge({
      get_asc_project_credential: () => "cred-1",
      asc_team_id: () => "ABCDE12345",
    });
    backend = pagesBackend({
      siteDefaults: { iosBundleId: "com.example.planner" },
    });
    mount();
    await waitFor(
      () => {
        expect(calls("sites:save").at(-1)?.settings).toMatchObject({
          appLinks: {
            appleTeamId: "ABCDE12345",
            iosBundleId: "com.example.planner",
          },
        });
      },
    );
    expect(
      bridge.invoke.mock.calls.find((c) => c[0] === "asc_team_id")?.[1],
    ).toEqual({
      input: { credentialId: "cred-1", bundleId: "com.example.planner" },
    });
  });
});
