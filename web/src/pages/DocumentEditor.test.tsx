import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { FakeBackend } from "../backend/fakeBackend";
import { installFakeBridge } from "../testing/fakeBridge";
import {
  callsOf,
  givePageAddress,
  mountPages,
  openProject,
  pagesBackend,
} from "./pagesTestKit";

let backend: FakeBackend;
const calls = (name: string) => callsOf(backend, name);

beforeEach(async () => {
  backend = pagesBackend();
  await givePageAddress(backend);
  openProject();
});

afterEach(() => delete window.__TALVOY_BRIDGE__);

async function openPrivacy() {
  mountPages(backend);
  fireEvent.click(
    await screen.findByRole("button", { name: /Privacy Policy/ }),
  );
  return (await screen.findByLabelText("Markdown")) as HTMLTextAreaElement;
}

const publishButton = () =>
  screen.getByRole("button", { name: /^(Publish|Republish|Unpublish)$/ });

describe("a hosted document", () => {
  it("saves typed Markdown, links its blanks to Company info and publishes once they are filled", async () => {
    const markdown = await openPrivacy();
    expect(screen.getByText("No Privacy Policy yet")).toBeTruthy();
    fireEvent.change(markdown, {
      target: { value: "# Privacy\n\nRun by [Company name]." },
    });
    await waitFor(() => expect(calls("pages:save")).toHaveLength(1));
    expect(calls("pages:save")[0]).toMatchObject({
      projectId: "p1",
      kind: "privacy",
      expectedRevision: 0,
      title: "Privacy Policy",
      markdown: "# Privacy\n\nRun by [Company name].",
    });
    await waitFor(() =>
      expect(publishButton().title).toBe("Fill in: Company name"),
    );
    expect((publishButton() as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole("button", { name: "1 missing" })).toBeTruthy();

    fireEvent.click(screen.getByTitle("Fill in"));
    const company = (await screen.findByLabelText(
      "Company name",
    )) as HTMLInputElement;
    fireEvent.change(company, { target: { value: "Acme" } });
    await waitFor(
      () => expect(calls("pages:setPageVariables")).toHaveLength(1),
    );

    fireEvent.click(screen.getByRole("button", { name: /Privacy Policy/ }));
    await screen.findByText("Run by Acme.");
    await waitFor(() =>
      expect((publishButton() as HTMLButtonElement).disabled).toBe(false),
    );
    fireEvent.click(publishButton());
    expect(
      await screen.findByText(
        "Published. Paste this URL into App Store Connect or Play Console.",
      ),
    ).toBeTruthy();
    expect(calls("pages:publish")).toEqual([
      { projectId: "p1", kind: "privacy", expectedRevision: 1 },
    ]);
    await waitFor(() => expect(publishButton().textContent).toBe("Unpublish"));
  });

  it("has AI write the page from the answers and keeps the company for every page", async () => {
    const markdown = await openPrivacy();
    fireEvent.click(screen.getByRole("button", { name: "Generate with AI" }));
    const dialog = screen.getByRole("dialog", {
      name: "Generate Privacy Policy",
    });
    fireEvent.click(
      within(
        within(dialog).getByRole("radiogroup", { name: "Collects analytics?" }),
      ).getByRole("radio", { name: "Yes" }),
    );
    fireEvent.change(within(dialog).getByLabelText("Company or developer"), {
      target: { value: "Acme" },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Generate" }));
    await waitFor(() =>
      expect(markdown.value).toContain(
        "Planner is run by [YOUR COMPANY LEGAL NAME].",
      ),
    );
    expect(calls("ai/policyPages:generatePage")[0]).toEqual({
      projectId: "p1",
      kind: "privacy",
      projectName: "Planner",
      questionnaire: expect.objectContaining({
        collectsAnalytics: true,
        companyOrDeveloperName: "Acme",
      }),
    });
    expect(calls("pages:setPageVariables")).toEqual([
      { projectId: "p1", variables: [{ name: "Company name", value: "Acme" }] },
    ]);
    await waitFor(
      () =>
        expect(calls("pages:save").at(-1)).toMatchObject({
          questionnaire: expect.objectContaining({ collectsAnalytics: true }),
        }),
    );
    expect(calls("pages:save").at(-1)?.questionnaire).not.toHaveProperty(
      "governingRegion",
    );
  });

  it("reviews the saved page, stores the review and fixes it with AI, with an undo", async () => {
    await backend.mutation("pages:save", {
      projectId: "p1",
      kind: "privacy",
      expectedRevision: 0,
      title: "Privacy Policy",
      markdown: "# Privacy\n\nWe keep nothing.",
    });
    const markdown = await openPrivacy();
    await waitFor(() =>
      expect(markdown.value).toBe("# Privacy\n\nWe keep nothing."),
    );
    fireEvent.click(screen.getByRole("button", { name: "Review…" }));
    fireEvent.click(
      within(
        screen.getByRole("dialog", { name: "Review Privacy Policy" }),
      ).getByRole("button", { name: "Review" }),
    );
    const panel = await screen.findByRole("complementary", { name: "Review" });
    expect(await within(panel).findByText("Needs changes")).toBeTruthy();
    expect(
      within(panel).getByText("Suggestion: Add [YOUR CONTACT EMAIL]."),
    ).toBeTruthy();
    expect(calls("pages:saveReview")).toEqual([
      {
        projectId: "p1",
        kind: "privacy",
        expectedRevision: 1,
        review: {
          verdict: "needs_changes",
          summary: "The page has no way to reach you.",
          findings: [
            {
              severity: "critical",
              section: "Contact",
              message: "No contact e-mail.",
              suggestion: "Add [YOUR CONTACT EMAIL].",
            },
          ],
        },
      },
    ]);
    fireEvent.click(within(panel).getByRole("button", { name: "Fix with AI" }));
    await screen.findByText("Fixed with AI. Review the changes.");
    expect(calls("ai/policyPages:generatePage")[0]).toMatchObject({
      existingMarkdown: "# Privacy\n\nWe keep nothing.",
      reviewNotes: ["Contact: No contact e-mail.: Add [YOUR CONTACT EMAIL]."],
    });
    expect(markdown.value).toContain("[YOUR CONTACT EMAIL]");
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(markdown.value).toBe("# Privacy\n\nWe keep nothing.");
  });

  it("takes an imported Markdown file and offers HTML for conversion instead", async () => {
    const files = [
      { fileName: "policy.md", content: "# Imported\n\nText" },
      { fileName: "policy.md", content: "<div>Old site</div>" },
    ];
    installFakeBridge({ import_policy_file: () => files.shift() ?? null });
    const markdown = await openPrivacy();
    fireEvent.click(screen.getByRole("button", { name: "Import file" }));
    await waitFor(() => expect(markdown.value).toBe("# Imported\n\nText"));
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.click(
      within(screen.getByRole("menu")).getByRole("menuitem", {
        name: "Import file…",
      }),
    );
    expect(
      await screen.findByText("This file has HTML. Convert it to Markdown?"),
    ).toBeTruthy();
    expect(markdown.value).toBe("# Imported\n\nText");
    fireEvent.click(screen.getByRole("button", { name: "Convert" }));
    const dialog = screen.getByRole("dialog", {
      name: "Fix Privacy Policy with AI",
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Fix" }));
    await waitFor(() =>
      expect(calls("ai/policyPages:generatePage")).toHaveLength(1),
    );
    expect(calls("ai/policyPages:generatePage")[0]).toMatchObject({
      existingMarkdown: "<div>Old site</div>",
    });
    await waitFor(() =>
      expect(
        screen.queryByText("This file has HTML. Convert it to Markdown?"),
      ).toBeNull(),
    );
  });
});
