import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { designServices } from "./designServices";
import { ChangesPanel, ChecksPanel, deviceTargets } from "./listingPieces";

describe("device targets", () => {
  const apple = designServices.storeTargets("apple");

  it("offers the App Store's unused targets only when they are phones or tablets", () => {
    const rows = deviceTargets("apple", apple, ["watch-ultra"], []);
    expect(rows.map((r) => r.target.family)).not.toContain("tv");
    expect(rows.find((r) => r.target.id === "watch-ultra")).toMatchObject({ added: true });
    expect(rows.filter((r) => r.target.family === "watch").map((r) => r.target.id)).toEqual(["watch-ultra"]);
    expect(rows.every((r) => r.target.family !== "desktop")).toBe(true);
  });

  it("offers every Google Play target, with the artboards in use", () => {
    const play = designServices.storeTargets("play");
    const designs = [{ target: play[0]!.id, designs: [{ _id: "d", locale: "en-US", name: "x", artboards: [{ _id: "a", revision: 1, document: { id: "a" } }, { _id: "b", revision: 1, document: { id: "b", excluded: true } }] }] }];
    const rows = deviceTargets("play", play, [], designs);
    expect(rows).toHaveLength(play.length);
    expect(rows[0]!.artboards.map((a) => a._id)).toEqual(["a"]);
  });
});

describe("ChangesPanel", () => {
  it("lists changed and conflicting fields and resolves a conflict either way", () => {
    const resolve = vi.fn();
    render(
      <ChangesPanel store="Apple" emptyHint="Refresh to compare." changed={["locale", "promotionalText"]} conflicts={["name"]} pulled pulling={false} remoteLabel="Use Apple" onResolve={resolve} />,
    );
    expect(screen.getByText("Changes vs Apple")).toBeTruthy();
    expect(screen.getByText("promotional Text")).toBeTruthy();
    expect(screen.queryByText("locale")).toBeNull();
    expect(screen.getByText("Modified")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Use Apple" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep mine" }));
    expect(resolve.mock.calls).toEqual([
      ["name", "remote"],
      ["name", "local"],
    ]);
  });

  it.each([
    [true, "In sync"],
    [false, "Refresh to compare."],
  ])("with nothing changed and pulled %s says %s", (pulled, text) => {
    render(<ChangesPanel store="Apple" emptyHint="Refresh to compare." changed={[]} conflicts={[]} pulled={pulled} pulling={false} remoteLabel="Use Apple" onResolve={() => {}} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe("the Checks panel", () => {
  it("lists two issues of one field as two lines, and names App Store fields by their labels", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ChecksPanel
        localeName="English (U.S.)"
        issues={[
          { field: "supportUrl", message: "Support URL is required" },
          { field: "Short description", message: "Too long" },
          { field: "Short description", message: "Contains a banned word" },
        ]}
      />,
    );
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "Support URL: Support URL is required",
      "Short description: Too long",
      "Short description: Contains a banned word",
    ]);
    expect(errors.mock.calls.filter((c) => String(c[0]).includes("same key"))).toEqual([]);
    errors.mockRestore();
  });
});
