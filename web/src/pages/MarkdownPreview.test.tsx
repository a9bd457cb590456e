import { render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { analyseDocument, PREVIEW_WAITS_NOTICE } from "./documentAnalysis";
import { MarkdownPreview } from "./MarkdownPreview";
import { documentPublishButton } from "./documentSaving";

// Two pieces of rendering: a first block of about 70 KB, then a short one.
const LONG_BLOCK = `${"Words that fill the first piece. ".repeat(2200)}\n\n`;
const analysed = (markdown: string) =>
  analyseDocument({ markdown, variables: [], locale: "en-US" });

describe("the document preview", () => {
  it("replaces only the pieces whose text changed", async () => {
    const first = analysed(`${LONG_BLOCK}Ends with [Company name].`);
    expect(first.kind === "html" && first.pieces).toHaveLength(2);
    const { container, rerender } = render(
      <MarkdownPreview analysis={first} onFill={() => {}} />,
    );
    const pieces = () => [...container.querySelectorAll(".pages-piece")];
    await waitFor(() => expect(pieces()).toHaveLength(2));
    const [kept, changed] = pieces();
    expect(changed!.querySelector("a.pages-fill")!.textContent).toBe("Company name");

    rerender(
      <MarkdownPreview
        analysis={analysed(`${LONG_BLOCK}Ends with a typed word.`)}
        onFill={() => {}}
      />,
    );
    await screen.findByText("Ends with a typed word.");
    expect(pieces()[0]).toBe(kept);
    expect(pieces()[1]).not.toBe(changed);
    expect(pieces()).toHaveLength(2);
  });

  it("waits for a shorter text above the saving limit, which cannot be published", () => {
    const markdown = `[Company name] ${"x".repeat(400 * 1024)}`;
    const analysis = analysed(markdown);
    expect(analysis.kind).toBe("too long");
    render(<MarkdownPreview analysis={analysis} onFill={() => {}} />);
    expect(screen.getByRole("status").textContent).toBe(PREVIEW_WAITS_NOTICE);
  });

  it("keeps the publish button back while the blanks are those of an earlier text", () => {
    const input = {
      page: { kind: "privacy", markdown: "Hi", revision: 1, published: false },
      draft: { title: "Privacy Policy", markdown: "Hi" },
      revision: 1,
      state: "saved" as const,
      variables: [],
      locale: "en-US",
    };
    const ready = (current: boolean) =>
      !documentPublishButton({
        ...input,
        blanks: { filled: "Hi", missing: [], current },
      }).disabled;
    expect([ready(true), ready(false)]).toEqual([true, false]);
  });
});
