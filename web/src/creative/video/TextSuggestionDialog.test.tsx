import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend } from "../../backend/fakeBackend";
import { createVideoStore } from "../../backend/fakeVideos";
import { film, scene } from "./testFixtures";
import { STALE_SUGGESTION, UNUSABLE_SUGGESTION } from "./textSuggestions";
import { TextSuggestionDialog } from "./TextSuggestionDialog";

afterEach(cleanup);

const doc = film([scene("a", { text: { "en-US": "Plan meals" } }), scene("b")]);

function show(answer?: (args: Record<string, unknown>) => unknown) {
  const backend = createFakeBackend(createVideoStore().handlers);
  if (answer) backend.handle({ actions: { "ai/videoCopy:suggest": answer } });
  const onApply = vi.fn();
  const props = { backend, projectId: "p1", languages: ["en-US", "de-DE"], language: "en-US", primaryLanguage: "en-US", onApply, onClose: () => {} };
  const view = render(<TextSuggestionDialog {...props} film={doc} />);
  return { backend, onApply, rerender: (next: typeof doc) => view.rerender(<TextSuggestionDialog {...props} film={next} />) };
}

describe("Help with text", () => {
  it("applies a suggestion made from the current video, and refuses one the video has moved past", async () => {
    const { onApply, rerender, backend } = show();
    await userEvent.click(screen.getByRole("button", { name: "Suggest text" }));
    await screen.findByText(/Scene 2: made for you/);
    expect(backend.calls.find((c) => c.name === "ai/videoCopy:suggest")?.args).toMatchObject({
      locale: "en-US",
      translate: false,
      scenes: [{ id: "a", headline: "Plan meals", subtitle: "" }, { id: "b", headline: "", subtitle: "" }],
    });
    rerender({ ...doc, posterTime: 1 });
    await userEvent.click(screen.getByRole("button", { name: "Use these suggestions" }));
    expect(screen.getByText(STALE_SUGGESTION)).toBeTruthy();
    rerender(doc);
    await userEvent.click(screen.getByRole("button", { name: "Use these suggestions" }));
    expect(onApply.mock.calls[0]![0].scenes[1].text).toEqual({ "en-US": "Scene 2: made for you" });
  });

  it("translates each checked language from the primary language's texts, keeping the order", async () => {
    const { backend, onApply } = show();
    await userEvent.click(screen.getByRole("checkbox", { name: /German/ }));
    await userEvent.click(screen.getByRole("button", { name: "Translate selected languages" }));
    await screen.findAllByText(/\[de-DE\] Plan meals/);
    const asked = backend.calls.filter((c) => c.name === "ai/videoCopy:suggest").map((c) => [c.args.locale, c.args.translate]);
    expect(asked).toEqual([
      ["en-US", true],
      ["de-DE", true],
    ]);
    await userEvent.click(screen.getByRole("button", { name: "Use these suggestions" }));
    expect(onApply.mock.calls[0]![0].scenes[0].text).toEqual({ "en-US": "[en-US] Plan meals", "de-DE": "[de-DE] Plan meals" });
  });

  it("refuses an answer that repeats a scene", async () => {
    show((args) => [{ id: "a", headline: `${String(args.locale)} a`, subtitle: "" }, { id: "a", headline: "again", subtitle: "" }]);
    await userEvent.click(screen.getByRole("button", { name: "Suggest text" }));
    expect(await screen.findByText(UNUSABLE_SUGGESTION)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Use these suggestions" }).hasAttribute("disabled")).toBe(true);
  });
});
