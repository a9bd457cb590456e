import { afterEach, describe, expect, it } from "vitest";
import {
  blanksOf,
  cleanDocumentText,
  companyInfoFields,
  initialCompanyInfo,
  storedVariables,
  variableInputType,
  type StoredPage,
  fillBlanks,
  missingBlanks,
  rememberedView,
  rememberView,
  variableLabel,
} from "./pageBlanks";

describe("blanks", () => {
  it.each([
    ["We are [YOUR COMPANY LEGAL NAME].", ["YOUR COMPANY LEGAL NAME"]],
    ["See [our site](https://example.com) and [ref][1].", []],
    ["[A] is too short, [ x ] has blanks, [Ok] counts", ["Ok"]],
    [
      "[Company name] and [Company name] again, then [Contact email]",
      ["Company name", "Contact email"],
    ],
    [`[${"x".repeat(65)}] is too long`, []],
    ["[two\nlines]", []],
    // Footnotes are never blanks: references, definitions, named labels.
    [
      "Data is kept for [RETENTION PERIOD].[^1] See[^note].\n\n[^1]: Backups included.\n[^note]: [Contact email] answers.",
      ["RETENTION PERIOD", "Contact email"],
    ],
  ])("%s", (text, names) => {
    expect(blanksOf(text)).toEqual(names);
  });

  it("fills values, writes dates long in the primary locale at midnight UTC and keeps empty ones", () => {
    const variables = [
      { name: "EFFECTIVE DATE", value: "2025-03-01" },
      { name: "Company name", value: "  Acme  " },
      { name: "Contact email", value: "   " },
      { name: "Start date", value: "soon" },
    ];
    const text =
      "[Company name] · [EFFECTIVE DATE] · [Contact email] · [Start date] · [Company name](x)";
    expect(fillBlanks(text, variables, "de-DE")).toBe(
      "Acme · 1. März 2025 · [Contact email] · soon · [Company name](x)",
    );
    expect(fillBlanks("[EFFECTIVE DATE]", variables, "en-US")).toBe(
      "March 1, 2025",
    );
    expect(fillBlanks("[EFFECTIVE DATE]", variables, "ja-JP")).toBe(
      "2025年3月1日",
    );
    expect(fillBlanks("[EFFECTIVE DATE]", variables, "not a locale!")).toBe(
      "2025-03-01",
    );
  });

  it("counts the names that have no value over all documents", () => {
    const docs = ["[Company name] [Address]", "[Address] [Phone]"];
    expect(
      missingBlanks(docs, [
        { name: "Phone", value: " " },
        { name: "Company name", value: "A" },
      ]),
    ).toEqual(["Address", "Phone"]);
  });

  it("labels fields without a leading 'your'", () => {
    expect(variableLabel("YOUR COMPANY LEGAL NAME")).toBe("Company legal name");
    expect(variableLabel("Contact email")).toBe("Contact email");
  });
});

describe("remembered view", () => {
  afterEach(() => localStorage.clear());

  it("reopens the last view of the project and falls back to the website", () => {
    expect(rememberedView("p1")).toBe("site");
    rememberView("p1", "support");
    expect(rememberedView("p1")).toBe("support");
    expect(localStorage.getItem("talvoy:pages-view:p1")).toBe("support");
    expect(rememberedView("p2")).toBe("site");
    localStorage.setItem("talvoy:pages-view:p3", "elsewhere");
    expect(rememberedView("p3")).toBe("site");
  });
});

describe("document text cleaning", () => {
  it("maps stray control characters to punctuation, drops the rest and spaces em dashes", () => {
    const dirty =
      "\u001cQuoted\u001d \u0018it\u0019s\u0013ok\u0014x\u0000\u0007\u000b\u000c\u001f tab\there\r\nline — dash—tight";
    expect(cleanDocumentText(dirty)).toBe(
      "“Quoted” ‘it’s–ok-x tab\there\r\nline - dash - tight",
    );
  });
});

describe("company info", () => {
  const pages: StoredPage[] = [
    {
      kind: "privacy",
      markdown: "[Company name] at [YOUR ADDRESS] since [EFFECTIVE DATE]",
      questionnaire: { companyOrDeveloperName: " Acme ", contactEmail: "" },
    },
    { kind: "terms", markdown: "[YOUR ADDRESS] and [Website URL]" },
  ];

  it("offers the two standard fields, then the documents' blanks with where they are used", () => {
    expect(
      companyInfoFields(pages).map((f) => [
        f.name,
        f.label,
        f.usedIn.join(", "),
      ]),
    ).toEqual([
      ["Company name", "Company name", "Privacy Policy"],
      ["Contact email", "Contact email", ""],
      ["YOUR ADDRESS", "Address", "Privacy Policy, Terms of Service"],
      ["EFFECTIVE DATE", "Effective date", "Privacy Policy"],
      ["Website URL", "Website url", "Terms of Service"],
    ]);
  });

  it("fills blank values from the questionnaire and stores only non-blank trimmed values", () => {
    const { values, changed } = initialCompanyInfo(
      companyInfoFields(pages),
      [{ name: "YOUR ADDRESS", value: "1 Road" }],
      pages,
    );
    expect(changed).toBe(true);
    expect(values).toMatchObject({
      "Company name": "Acme",
      "Contact email": "",
      "YOUR ADDRESS": "1 Road",
    });
    expect(storedVariables({ ...values, "Contact email": "   " })).toEqual([
      { name: "Company name", value: "Acme" },
      { name: "YOUR ADDRESS", value: "1 Road" },
    ]);
  });

  it("gives a generated document's [YOUR CONTACT EMAIL] the one \"Contact email\" field, stored under both names", () => {
    const generated: StoredPage[] = [{ kind: "privacy", markdown: "Email: [YOUR CONTACT EMAIL]", questionnaire: { contactEmail: "me@example.com" } }];
    const fields = companyInfoFields(generated);
    expect(fields.map((f) => [f.label, f.usedIn.join(", ")])).toEqual([
      ["Company name", ""],
      ["Contact email", "Privacy Policy"],
    ]);
    expect(fields.filter((f) => f.label === "Contact email")).toHaveLength(1);
    const { values } = initialCompanyInfo(fields, [], generated);
    expect(values["Contact email"]).toBe("me@example.com");
    expect(storedVariables(values, fields)).toEqual([
      { name: "Contact email", value: "me@example.com" },
      { name: "YOUR CONTACT EMAIL", value: "me@example.com" },
    ]);
    // A value stored earlier under the document's own name shows in the shared field.
    expect(initialCompanyInfo(fields, [{ name: "YOUR CONTACT EMAIL", value: "old@example.com" }], []).values["Contact email"]).toBe("old@example.com");
  });

  it.each([
    ["EFFECTIVE DATE", "", "date"],
    ["EFFECTIVE DATE", "2025-03-01", "date"],
    ["EFFECTIVE DATE", "soon", "text"],
    ["Contact email", "", "email"],
    ["Website URL", "", "url"],
    ["YOUR ADDRESS", "", "text"],
  ])("%s with %j takes a %s input", (name, value, type) => {
    expect(variableInputType(name, value)).toBe(type);
  });
});
