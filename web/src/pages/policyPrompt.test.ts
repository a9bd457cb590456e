import { describe, expect, it } from "vitest";
import { policyPrompt, type PromptInput } from "./policyPrompt";
import { DEFAULT_QUESTIONNAIRE } from "./policyWriting";

const base: PromptInput = {
  kind: "privacy",
  kindLabel: "Privacy Policy",
  projectName: "Garden",
  language: "German",
  readSource: true,
};
const headings = (prompt: string) =>
  prompt.split("\n\n").map((block) => block.split("\n")[0]);

describe("the writing prompt", () => {
  it("puts its blocks in order, leaving out source reading when it is off", () => {
    expect(headings(policyPrompt(base))).toEqual([
      "# Role",
      "# Task",
      "# Output language",
      "# The app",
      "# Read the source code first",
      "# Placeholders",
      "# Formatting",
      "# Sections",
      "# Compliance",
      "# Never",
      "# How to hand it over",
    ]);
    expect(
      headings(policyPrompt({ ...base, readSource: false })),
    ).not.toContain("# Read the source code first");
  });

  it("lists the facts it has: no brief line without a brief, answers as yes or no", () => {
    const prompt = policyPrompt({
      ...base,
      answers: {
        ...DEFAULT_QUESTIONNAIRE,
        hasPayments: true,
        governingRegion: "eu",
        thirdPartySdks: ["RevenueCat"],
      },
    });
    const facts = prompt.split("\n\n").find((b) => b.startsWith("# The app"))!;
    expect(facts.split("\n")).toEqual([
      "# The app",
      "- App name: Garden",
      "- Main market: European Union",
      "- Collects analytics or usage data: no",
      "- Has user accounts or sign-in: no",
      "- Offers purchases or subscriptions: yes",
      "- Shows advertisements: no",
      "- Collects personal data: no",
      "- Shares data with third parties: no",
      "- Aimed at children under 13: no",
      "- Third-party services: RevenueCat",
    ]);
    expect(
      policyPrompt({
        ...base,
        brief: { summary: "Plans gardens.", features: ["Beds", "Seeds"] },
      }),
    ).toContain(
      "- What the app does: Plans gardens.\n- Key features: Beds, Seeds",
    );
  });

  it("asks for English when no language is given, and hands over to a file or a code block", () => {
    expect(policyPrompt({ ...base, language: " " })).toContain(
      "Write the whole document in English.",
    );
    expect(policyPrompt({ ...base, filePath: "docs/privacy.md" })).toContain(
      "Write the finished document to `docs/privacy.md`",
    );
    expect(policyPrompt(base)).toContain("one single fenced code block");
    expect(
      policyPrompt({ ...base, kind: "terms", kindLabel: "Terms of Service" }),
    ).toContain("13. Governing law, using [GOVERNING JURISDICTION]");
  });
});
