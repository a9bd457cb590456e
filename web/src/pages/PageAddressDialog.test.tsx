import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { BackendContext } from "../backend/hooks";
import { PageAddressDialog } from "./PageAddressDialog";
import { callsOf, pagesBackend } from "./pagesTestKit";

describe("the page address dialog", () => {
  it("saves the trimmed lower-case name and explains a refused one", async () => {
    const backend = pagesBackend();
    await backend.mutation("pages:setProjectSlug", {
      projectId: "other",
      slug: "taken-name",
    });
    render(
      <BackendContext.Provider value={backend}>
        <PageAddressDialog
          projectId="p1"
          identity={{
            slug: "old-name",
            publicHost: "old-name",
            pendingPublicHost: "new-name",
          }}
          path=""
          onClose={() => {}}
        />
      </BackendContext.Provider>,
    );
    expect(
      screen.getByText(/^Live after the next publish\. Until then: old-name\./),
    ).toBeTruthy();
    const field = screen.getByLabelText("Name");
    fireEvent.change(field, { target: { value: "Taken-Name" } });
    expect(
      await screen.findByText(
        "Taken. Try adding a word.",
      ),
    ).toBeTruthy();
    fireEvent.change(field, { target: { value: "ab" } });
    fireEvent.blur(field);
    expect(
      await screen.findByText(
        "4 to 32 lowercase letters, numbers and dashes. Some names are not allowed.",
      ),
    ).toBeTruthy();
    fireEvent.change(field, { target: { value: "  My-App " } });
    await waitFor(
      () =>
        expect(callsOf(backend, "pages:setProjectSlug").at(-1)?.slug).toBe(
          "my-app",
        ),
    );
  });
});
