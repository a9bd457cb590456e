// The self-contained prompt that has an outside AI chat or coding agent write a document.
import { AppIdentity } from "../store/identity";
import type { PageKind } from "./pageBlanks";
import { REGION_NAMES, type PolicyQuestionnaire } from "./policyWriting";

export const PROMPT_LANGUAGES = [
  "English",
  "Slovak",
  "Czech",
  "German",
  "French",
  "Spanish",
  "Italian",
  "Polish",
  "Portuguese",
  "Dutch",
  "Hungarian",
  "Ukrainian",
] as const;

const FACT_QUESTIONS: [keyof PolicyQuestionnaire, string][] = [
  ["collectsAnalytics", "Collects analytics or usage data"],
  ["hasAccounts", "Has user accounts or sign-in"],
  ["hasPayments", "Offers purchases or subscriptions"],
  ["showsAds", "Shows advertisements"],
  ["collectsPersonalData", "Collects personal data"],
  ["sharesDataWithThirdParties", "Shares data with third parties"],
  ["targetsChildrenUnder13", "Aimed at children under 13"],
];

const OUTLINES: Readonly<Record<PageKind, string[]>> = {
  privacy: [
    "Title, then who runs the app (the data controller) and what the app does",
    "What data is collected and why, split into data the user gives, data collected automatically, and device or diagnostic data",
    "The legal basis for each purpose, when the main market is the EU",
    "Third-party services, each named, with what it receives and a link to its own privacy policy",
    "How data is shared, and a plain statement that it is not sold",
    "Where data is stored and how long it is kept",
    "Security measures",
    "User rights and how to exercise them",
    "Children's privacy",
    "International transfers",
    "Changes to this policy",
    "Contact",
  ],
  terms: [
    "Title, then acceptance of the terms",
    "Who provides the app",
    "Licence to use the app and what it does not allow",
    "Accounts, when the app has them",
    "Purchases, subscriptions, renewals and refunds, when the app has them: say that billing is handled by Apple or Google",
    "Acceptable use",
    "User content, when the app has it",
    "Intellectual property",
    "Third-party services and links",
    "Disclaimer of warranties",
    "Limitation of liability",
    "Suspension and termination",
    "Governing law, using [GOVERNING JURISDICTION]",
    "Changes to the terms",
    "Contact",
  ],
  support: [
    "Title and one short welcome line",
    "How to get help, with the contact email and an expected response time",
    "FAQ with 4-6 questions that match what this app actually does",
    "Basic troubleshooting (update the app, reinstall, restore purchases)",
    "How to request account or data deletion, when the app has accounts",
    "Links to the Privacy Policy and Terms of Service",
    "Contact block",
  ],
};

const COMPLIANCE: Readonly<Record<PageKind, string[]>> = {
  privacy: [
    "Meet Apple's App Review guideline 5.1.1 and the Google Play User Data policy.",
    "Agree with what the App Store privacy label and the Play Data Safety form declare; describe nothing they leave out.",
    "When the main market is the European Union, cover the GDPR points: legal bases, retention, rights, the right to complain to a supervisory authority.",
    "When the main market is the United States, cover the CCPA/CPRA points: categories collected, no sale or sharing for ads unless stated, how to opt out.",
    "Write rules for children only when the app targets children.",
  ],
  terms: [
    "Stay within the App Store Review Guidelines and the Google Play Developer Policy.",
    "Say that Apple or Google process payments and refunds under their own terms.",
    "Use consumer wording that holds in the European Union: do not exclude rights the law keeps.",
    "For subscriptions, state the renewal period and how to cancel.",
  ],
  support: [
    "Give a working support URL and a contact that answers.",
    "Describe only what is true for this app; leave out features it lacks.",
  ],
};

export interface PromptInput {
  kind: PageKind;
  kindLabel: string;
  projectName: string;
  brief?: { summary?: string; features?: string[] } | null;
  answers?: PolicyQuestionnaire;
  /** The language asked for; empty means English. */
  language: string;
  readSource: boolean;
  /** The linked file's path when a folder is linked too. */
  filePath?: string;
}

function factsBlock(input: PromptInput): string {
  const lines = [`- App name: ${input.projectName}`];
  if (input.brief?.summary?.trim())
    lines.push(`- What the app does: ${input.brief.summary.trim()}`);
  if (input.brief?.features?.length)
    lines.push(`- Key features: ${input.brief.features.join(", ")}`);
  const a = input.answers;
  if (a) {
    if (a.companyOrDeveloperName.trim())
      lines.push(`- Developer or company: ${a.companyOrDeveloperName.trim()}`);
    if (a.contactEmail.trim())
      lines.push(`- Contact email: ${a.contactEmail.trim()}`);
    if (a.governingRegion)
      lines.push(`- Main market: ${REGION_NAMES[a.governingRegion]}`);
    for (const [key, question] of FACT_QUESTIONS)
      lines.push(`- ${question}: ${a[key] ? "yes" : "no"}`);
    if (a.thirdPartySdks.length > 0)
      lines.push(`- Third-party services: ${a.thirdPartySdks.join(", ")}`);
  }
  return ["# The app", ...lines].join("\n");
}

const word = AppIdentity.name;

/** The prompt's blocks in order, separated by an empty line. */
export function policyPrompt(input: PromptInput): string {
  const language = input.language.trim() || "English";
  const blocks: string[] = [
    "# Role\nYou are a precise, plain-spoken writer of app-store-ready legal documents. You never claim more than the facts below support.",
    `# Task\nWrite a complete ${input.kindLabel} for the app below and return it as one Markdown document.`,
    `# Output language\nWrite the whole document in ${language}. Keep placeholder names in English and upper case, exactly as the Placeholders block defines them.`,
    factsBlock(input),
  ];
  if (input.readSource)
    blocks.push(
      [
        "# Read the source code first",
        "You work next to the app's source code. Inspect it before writing:",
        "- dependency files (package.json, Podfile, build.gradle, pubspec.yaml, *.csproj) for analytics, ads, crash reporting, sign-in, payment and push SDKs",
        "- Info.plist usage descriptions and AndroidManifest permissions",
        "- network calls and what user data they send",
        "- what stays on the device only",
        "- the sign-in, purchase and account deletion flows",
        "Name every service you find. Where the code and the facts above disagree, the code wins.",
      ].join("\n"),
    );
  blocks.push(
    [
      "# Placeholders",
      "Never invent facts. Leave a placeholder for every value that is not given above.",
      "- A placeholder is upper-case ASCII letters, digits and single spaces inside square brackets.",
      "- Start it with YOUR for anything the developer owns.",
      "- No punctuation, lower case or notes inside the brackets.",
      "- Use the same wording every time the same value appears.",
      "- Never put one inside a link target, a heading or a code block.",
      "- Never use one for a value listed under The app.",
      "The usual set: [YOUR COMPANY LEGAL NAME], [YOUR FULL BUSINESS ADDRESS], [YOUR COUNTRY], [YOUR CONTACT EMAIL], [YOUR WEBSITE URL], [EFFECTIVE DATE], [GOVERNING JURISDICTION].",
      "A contact block looks like this:",
      "[YOUR COMPANY LEGAL NAME]",
      "[YOUR FULL BUSINESS ADDRESS]",
      "[YOUR COUNTRY]",
      "Email: [YOUR CONTACT EMAIL]",
    ].join("\n"),
    [
      "# Formatting",
      'Markdown only: "#" for the title, "##" for sections, "###" for sub-sections. The second line is _Last updated: [EFFECTIVE DATE]_. Short paragraphs and lists in plain words. Write the contact email as a mailto link. No HTML and no code blocks in the document.',
    ].join("\n"),
    [
      "# Sections",
      ...OUTLINES[input.kind].map((line, i) => `${i + 1}. ${line}`),
    ].join("\n"),
    ["# Compliance", ...COMPLIANCE[input.kind].map((line) => `- ${line}`)].join(
      "\n",
    ),
    "# Never\nNever call the document legal advice or say a lawyer reviewed it. Never cite a law that does not apply to the stated market. Never promise certifications, audits or insurance. Never describe a practice the facts do not support.",
    input.filePath
      ? [
          "# How to hand it over",
          `Write the finished document to \`${input.filePath}\`, replacing what is there and creating folders as needed.`,
          `If the file opens with a "<!-- ${word} ... -->" comment, keep that comment exactly where it is and write below it.`,
          "Apart from that comment the file holds only the Markdown document: no code fences, front matter or notes.",
          "Change no other file. Answer with one short line.",
        ].join("\n")
      : [
          "# How to hand it over",
          "Print the document as raw Markdown inside one single fenced code block whose opening fence names the language markdown.",
          "Create or edit no file. Add nothing before or after the block.",
        ].join("\n"),
  );
  return blocks.join("\n\n");
}
