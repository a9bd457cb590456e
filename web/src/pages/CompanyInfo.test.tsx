import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { createFakeBackend } from "../backend/fakeBackend";
import { BackendContext } from "../backend/hooks";
import { CompanyInfo, storedCompanyInfoMissing } from "./CompanyInfo";
import type { StoredPage } from "./pageBlanks";

// Two spellings of one field, a field filled under the other spelling, and two left blank.
const PAGES: StoredPage[] = [
  { kind: "privacy", markdown: "[Company name] runs this app. Write to [Contact email]. Effective [Effective date]." },
  { kind: "terms", markdown: "[Company Name] may change these terms. Disputes go to [Governing law]." },
];
const VARIABLES = [{ name: "Company Name", value: "Acme" }];

describe("Company info's count of blanks", () => {
  it("is the same in the sidebar and the heading, and shows no saved mark beside blanks", () => {
    expect(storedCompanyInfoMissing(PAGES, VARIABLES)).toBe(3);
    render(
      <BackendContext.Provider value={createFakeBackend()}>
        <CompanyInfo projectId="p1" pages={PAGES} variables={VARIABLES} />
      </BackendContext.Provider>,
    );
    expect(screen.getByText("3 missing")).toBeTruthy();
    expect(screen.queryByText("Saved")).toBeNull();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("counts nothing once every used field has a value", () => {
    const filled = [...VARIABLES, ...["Contact email", "Effective date", "Governing law"].map((name) => ({ name, value: "x" }))];
    expect(storedCompanyInfoMissing(PAGES, filled)).toBe(0);
  });
});
