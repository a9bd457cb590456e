// What the AI page writer is told about the app: the questionnaire, what the app's dependency
// and permission files give away, and the checks an answer must pass.
import { z } from "zod";
import type { PageKind, PageVariable } from "./pageBlanks";

const name = z.string().trim().min(1).max(60);

export const policyQuestionnaireSchema = z.object({
  collectsAnalytics: z.boolean(),
  hasAccounts: z.boolean(),
  hasPayments: z.boolean(),
  showsAds: z.boolean(),
  collectsPersonalData: z.boolean(),
  targetsChildrenUnder13: z.boolean(),
  sharesDataWithThirdParties: z.boolean(),
  thirdPartySdks: z.array(name).max(20),
  contactEmail: z.string().trim().max(120),
  companyOrDeveloperName: z.string().trim().max(120),
  governingRegion: z.enum(["eu", "us", "other"]).optional(),
});

export type PolicyQuestionnaire = z.infer<typeof policyQuestionnaireSchema>;
export type PolicyFlag =
  | "collectsAnalytics"
  | "hasAccounts"
  | "hasPayments"
  | "showsAds"
  | "collectsPersonalData"
  | "targetsChildrenUnder13"
  | "sharesDataWithThirdParties";

export const DEFAULT_QUESTIONNAIRE: PolicyQuestionnaire = {
  collectsAnalytics: false,
  hasAccounts: false,
  hasPayments: false,
  showsAds: false,
  collectsPersonalData: false,
  targetsChildrenUnder13: false,
  sharesDataWithThirdParties: false,
  thirdPartySdks: [],
  contactEmail: "",
  companyOrDeveloperName: "",
};

export const REGION_NAMES = {
  eu: "European Union",
  us: "United States",
  other: "Other",
} as const;

export const MAX_SERVICES = 20;

export const generatedPageSchema = z.object({
  kind: z.enum(["privacy", "terms", "support"]),
  title: z.string().trim().min(2).max(120),
  markdown: z.string().min(50).max(60_000),
});

export type GeneratedPage = z.infer<typeof generatedPageSchema>;

interface SignalRule {
  name: string;
  pattern: RegExp;
  flags: PolicyFlag[];
}

const SIGNAL_RULES: readonly SignalRule[] = [
  {
    name: "Firebase Analytics",
    pattern: /firebase[_/-]?analytics|FirebaseAnalytics|RNFBAnalytics/i,
    flags: ["collectsAnalytics", "sharesDataWithThirdParties"],
  },
  {
    name: "Firebase Crashlytics",
    pattern: /crashlytics/i,
    flags: ["sharesDataWithThirdParties"],
  },
  {
    name: "Firebase Auth",
    pattern: /firebase[_/-]?auth|FirebaseAuth/i,
    flags: [
      "hasAccounts",
      "collectsPersonalData",
      "sharesDataWithThirdParties",
    ],
  },
  {
    name: "Google Sign-In",
    pattern: /google[_-]?sign[_-]?in|GoogleSignIn/i,
    flags: [
      "hasAccounts",
      "collectsPersonalData",
      "sharesDataWithThirdParties",
    ],
  },
  {
    name: "Sign in with Apple",
    pattern:
      /sign_in_with_apple|expo-apple-authentication|apple-authentication|usesAppleSignIn/i,
    flags: ["hasAccounts", "collectsPersonalData"],
  },
  {
    name: "Supabase",
    pattern: /supabase/i,
    flags: ["hasAccounts", "sharesDataWithThirdParties"],
  },
  {
    name: "Convex",
    pattern: /"convex"|convex:/i,
    flags: ["sharesDataWithThirdParties"],
  },
  {
    name: "RevenueCat",
    pattern: /revenuecat|purchases_flutter|react-native-purchases/i,
    flags: ["hasPayments", "sharesDataWithThirdParties"],
  },
  {
    name: "In-app purchases",
    pattern:
      /expo-iap|react-native-iap|in_app_purchase|com\.android\.billingclient/i,
    flags: ["hasPayments"],
  },
  {
    name: "AdMob",
    pattern:
      /google[_-]mobile[_-]ads|Google-Mobile-Ads-SDK|play-services-ads|admob/i,
    flags: ["showsAds", "collectsAnalytics", "sharesDataWithThirdParties"],
  },
  {
    name: "Meta SDK",
    pattern: /fbsdk|facebook_app_events|FBSDKCoreKit|facebook-android-sdk/i,
    flags: ["collectsAnalytics", "sharesDataWithThirdParties"],
  },
  { name: "Sentry", pattern: /sentry/i, flags: ["sharesDataWithThirdParties"] },
  {
    name: "Mixpanel",
    pattern: /mixpanel/i,
    flags: ["collectsAnalytics", "sharesDataWithThirdParties"],
  },
  {
    name: "Amplitude",
    pattern: /amplitude/i,
    flags: ["collectsAnalytics", "sharesDataWithThirdParties"],
  },
  {
    name: "PostHog",
    pattern: /posthog/i,
    flags: ["collectsAnalytics", "sharesDataWithThirdParties"],
  },
  {
    name: "OneSignal",
    pattern: /onesignal/i,
    flags: ["sharesDataWithThirdParties"],
  },
  {
    name: "Location",
    pattern:
      /NSLocation\w*UsageDescription|expo-location|geolocator|ACCESS_FINE_LOCATION/,
    flags: ["collectsPersonalData"],
  },
  {
    name: "Tracking",
    pattern:
      /NSUserTrackingUsageDescription|expo-tracking-transparency|app_tracking_transparency/,
    flags: ["collectsAnalytics", "sharesDataWithThirdParties"],
  },
];

const NOT_SERVICES = new Set([
  "In-app purchases",
  "Location",
  "Tracking",
  "Sign in with Apple",
]);

export interface CodeSignals {
  found: string[];
  services: string[];
  flags: PolicyFlag[];
}

/** What the app's dependency and permission files show about its data handling. */
export function codeSignals(contents: readonly string[]): CodeSignals {
  const text = contents.join("\n");
  const found: string[] = [];
  const flags = new Set<PolicyFlag>();
  for (const rule of SIGNAL_RULES) {
    if (!rule.pattern.test(text)) continue;
    found.push(rule.name);
    rule.flags.forEach((flag) => flags.add(flag));
  }
  return {
    found,
    services: found.filter((n) => !NOT_SERVICES.has(n)),
    flags: [...flags],
  };
}

/** Adds a service name: trimmed, no empty or repeated names, at most 20. */
export function addServices(
  list: readonly string[],
  names: readonly string[],
): string[] {
  const result = [...list];
  for (const raw of names) {
    const trimmed = raw.trim();
    if (trimmed && !result.includes(trimmed)) result.push(trimmed);
  }
  return result.slice(0, MAX_SERVICES);
}

/** Signals set their flags (never clearing one) and add their services. */
export function mergeSignals(
  answers: PolicyQuestionnaire,
  signals: CodeSignals,
): PolicyQuestionnaire {
  const merged = { ...answers };
  for (const flag of signals.flags) merged[flag] = true;
  merged.thirdPartySdks = addServices(answers.thirdPartySdks, signals.services);
  return merged;
}

function variableMatching(
  variables: readonly PageVariable[],
  exact: string,
  words: RegExp,
): string | undefined {
  const filled = variables.filter((v) => v.value.trim());
  return (
    filled.find((v) => v.name === exact) ??
    filled.find((v) => words.test(v.name))
  )?.value.trim();
}

/** The dialog's first answers: the page's, another page's, else the defaults; contact from Company info. */
export function initialAnswers(
  own: unknown,
  other: unknown,
  variables: readonly PageVariable[],
): PolicyQuestionnaire {
  const stored = [own, other]
    .map((q) =>
      q
        ? policyQuestionnaireSchema.safeParse({
            ...DEFAULT_QUESTIONNAIRE,
            ...(q as object),
          })
        : null,
    )
    .find((r) => r?.success);
  const answers = {
    ...(stored?.success ? stored.data : DEFAULT_QUESTIONNAIRE),
  };
  const email = variableMatching(variables, "Contact email", /e-?mail/i);
  if (email) answers.contactEmail = email;
  const company = variableMatching(
    variables,
    "Company name",
    /company|developer|business|legal name/i,
  );
  if (company) answers.companyOrDeveloperName = company;
  return answers;
}

/** The questionnaire as it is sent and stored: the region only when set. */
export function sentQuestionnaire(
  answers: PolicyQuestionnaire,
): PolicyQuestionnaire {
  const sent = { ...answers };
  if (!sent.governingRegion) delete sent.governingRegion;
  return sent;
}

/** Company info after writing: the non-empty company and e-mail replace variables of their names. */
export function variablesAfterWriting(
  variables: readonly PageVariable[],
  answers: PolicyQuestionnaire,
): PageVariable[] {
  const given: PageVariable[] = [];
  if (answers.companyOrDeveloperName.trim())
    given.push({
      name: "Company name",
      value: answers.companyOrDeveloperName.trim(),
    });
  if (answers.contactEmail.trim())
    given.push({ name: "Contact email", value: answers.contactEmail.trim() });
  const names = new Set(given.map((v) => v.name));
  return [...variables.filter((v) => !names.has(v.name)), ...given];
}

export function writingTitle(
  kindLabel: string,
  hasText: boolean,
  fixing: boolean,
): string {
  if (fixing) return `Fix ${kindLabel} with AI`;
  return hasText ? `Regenerate ${kindLabel}` : `Generate ${kindLabel}`;
}

export type { PageKind };

export const pageReviewSchema = z.object({
  verdict: z.enum(["ready", "needs_changes"]),
  summary: z.string().trim().min(1).max(600),
  findings: z
    .array(
      z.object({
        severity: z.enum(["critical", "warning", "suggestion"]),
        section: z.string().max(120),
        message: z.string().min(1).max(600),
        suggestion: z.string().max(600).optional(),
      }),
    )
    .max(20),
});

export type PageReview = z.infer<typeof pageReviewSchema>;
export type StoredReview = PageReview & { reviewedRevision?: number };

export const SEVERITY_LABELS = {
  critical: "Critical",
  warning: "Warning",
  suggestion: "Suggestion",
} as const;

/** A checked review as it is stored: a suggestion only when there is one. */
export function storedReview(review: PageReview): PageReview {
  return {
    ...review,
    findings: review.findings.map(({ suggestion, ...finding }) =>
      suggestion ? { ...finding, suggestion } : finding,
    ),
  };
}

/** Each finding for the AI fix: its section, message and suggestion, the present ones joined. */
export function reviewNotes(review: PageReview): string[] {
  return review.findings.map((f) =>
    [f.section, f.message, f.suggestion]
      .filter((part) => part?.trim())
      .join(": "),
  );
}
