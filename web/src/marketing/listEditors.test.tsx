import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import type { DialogKeyword } from "./apple/appleAds";
import { KeywordListEditor } from "./apple/KeywordListEditor";
import { AdTextListEditor } from "./google/AdTextListEditor";

const kw = (text: string): DialogKeyword => ({ text, matchType: "BROAD", bid: "", status: "ACTIVE" });

function Keywords({ start }: { start: DialogKeyword[] }) {
  const [list, setList] = useState(start);
  return <KeywordListEditor label="Keyword" keywords={list} withBids currency="EUR" onChange={setList} />;
}

function Texts({ start }: { start: string[] }) {
  const [list, setList] = useState(start);
  return <AdTextListEditor label="Headlines" itemLabel="Headline" items={list} maxLength={30} onChange={setList} />;
}

describe("the keyword editor", () => {
  it("keeps each row's field when a row above it is removed", () => {
    render(<Keywords start={[kw("one"), kw("two"), kw("three")]} />);
    const second = screen.getByDisplayValue("two");
    fireEvent.click(screen.getAllByRole("button", { name: "Remove" })[0]!);
    expect(screen.getByDisplayValue("two")).toBe(second);
    expect(screen.queryByDisplayValue("one")).toBeNull();
    fireEvent.click(screen.getAllByRole("button", { name: "Remove" })[1]!);
    expect(screen.getAllByPlaceholderText("Keyword").map((i) => (i as HTMLInputElement).value)).toEqual(["two"]);
  });

  it("shows No keywords for an empty list and adds a broad, active row", () => {
    render(<Keywords start={[]} />);
    expect(screen.getByText("No keywords")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(screen.getByPlaceholderText("Keyword")).toBeTruthy();
    expect(screen.getByPlaceholderText("Bid EUR")).toBeTruthy();
  });
});

describe("the headline editor", () => {
  it("keeps two to five items and counts each one's length", () => {
    render(<Texts start={["Northstar", "Get Northstar"]} />);
    const removes = () => screen.getAllByRole("button", { name: /^Remove headline/ }) as HTMLButtonElement[];
    expect(removes().every((b) => b.disabled)).toBe(true);
    expect(screen.getByText("9/30")).toBeTruthy();
    const add = screen.getByRole("button", { name: "Add headline" }) as HTMLButtonElement;
    for (let i = 0; i < 3; i++) fireEvent.click(add);
    expect(removes()).toHaveLength(5);
    expect(add.disabled).toBe(true);
    expect(removes().every((b) => !b.disabled)).toBe(true);
  });
});
