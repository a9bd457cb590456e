import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { RichTextElement } from "../../../shared/design/schema";
import { run, textLayer } from "../../../shared/design/testFixtures";
import { EditHistory } from "../history";
import { TextStyleEditor } from "./TextStyle";

afterEach(cleanup);

/** One text under the editor, its edits going through the designer's history. */
function mount() {
  const shown: { text: RichTextElement; history: EditHistory | null } = { text: textLayer([run("Hello")]), history: null };
  function Harness() {
    const [texts, setTexts] = useState([shown.text]);
    shown.text = texts[0]!;
    shown.history ??= new EditHistory({
      current: () => ({ texts: [shown.text] }) as never,
      write: (_before, after) => setTexts((after as unknown as { texts: RichTextElement[] }).texts),
      busy: () => false,
      setBusy: () => {},
      showError: () => {},
      clearError: () => {},
    });
    const history = shown.history;
    return (
      <TextStyleEditor
        texts={texts}
        locale="en-US"
        primaryLocale="en-US"
        selection={null}
        draft={null}
        onChange={(next, group) => history.commit({ texts } as never, { texts: next } as never, group)}
        onEnd={() => history.endGroup()}
        onClearSelection={() => {}}
      />
    );
  }
  render(<Harness />);
  const font = () => shown.text.runs[0]!.fontFamily;
  const open = () => fireEvent.click(screen.getByRole("combobox", { name: "Font" }));
  const hover = (name: string) => fireEvent.pointerEnter(screen.getByRole("option", { name: new RegExp(`^${name}`) }));
  return { shown, font, open, hover };
}

describe("font previews", () => {
  it("restores the font when the pointer leaves the list or the menu is cancelled, and counts the preview as one undo step", async () => {
    const t = mount();
    t.open();
    t.hover("Manrope");
    t.hover("Figtree");
    expect(t.font()).toBe("Figtree");
    fireEvent.pointerLeave(screen.getByRole("listbox"));
    expect(t.font()).toBe("Inter");
    t.hover("Outfit");
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Font" }), { key: "Escape" });
    expect(t.font()).toBe("Inter");

    t.open();
    t.hover("Manrope");
    fireEvent.pointerLeave(screen.getByRole("listbox"));
    t.hover("Figtree");
    fireEvent.click(screen.getByRole("option", { name: /^Figtree/ }));
    expect(t.font()).toBe("Figtree");
    // Undoing the chosen font goes straight back to Inter.
    await act(() => t.shown.history!.undo());
    expect(t.font()).toBe("Inter");
  });
});
