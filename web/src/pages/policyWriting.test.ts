import { describe, expect, it } from "vitest";
import {
  DEFAULT_QUESTIONNAIRE,
  addServices,
  codeSignals,
  initialAnswers,
  mergeSignals,
  policyQuestionnaireSchema,
  variablesAfterWriting,
} from "./policyWriting";

describe("code signals", () => {
  it("pre-answers purchases and personal data from a pubspec and an Info.plist, naming only the service", () => {
    const signals = codeSignals([
      "dependencies:\n  purchases_flutter: ^6.0.0\n",
      "<key>NSLocationWhenInUseUsageDescription</key><string>Maps</string>",
    ]);
    expect(signals.found).toEqual(["RevenueCat", "Location"]);
    expect(signals.services).toEqual(["RevenueCat"]);
    const merged = mergeSignals(
      { ...DEFAULT_QUESTIONNAIRE, showsAds: true },
      signals,
    );
    expect(merged).toMatchObject({
      hasPayments: true,
      collectsPersonalData: true,
      sharesDataWithThirdParties: true,
      showsAds: true,
      collectsAnalytics: false,
      thirdPartySdks: ["RevenueCat"],
    });
  });

  it.each([
    ['"@react-native-firebase/analytics"', ["Firebase Analytics"]],
    ["pod 'FirebaseAuth'", ["Firebase Auth"]],
    ["google_sign_in: ^6", ["Google Sign-In"]],
    ["implementation 'com.google.android.gms:play-services-ads:22'", ["AdMob"]],
    ['"convex": "^1.0"', ["Convex"]],
    ["convexity", []],
    ["nslocationwhenInUseUsageDescription", []],
    ["expo-tracking-transparency", ["Tracking"]],
    ["Sentry.init(); posthog", ["Sentry", "PostHog"]],
  ])("%s finds %j", (text, found) => {
    expect(codeSignals([text]).found).toEqual(found);
  });
});

describe("answers", () => {
  it("keeps the first 20 services, trimmed and without repeats", () => {
    const typed = Array.from({ length: 25 }, (_, i) => ` SDK ${i} `);
    const list = addServices(["SDK 0"], ["", ...typed]);
    expect(list).toHaveLength(20);
    expect(list.slice(0, 3)).toEqual(["SDK 0", "SDK 1", "SDK 2"]);
  });

  it("refuses an e-mail of 121 characters", () => {
    const contactEmail = `${"a".repeat(109)}@example.com`;
    expect(contactEmail).toHaveLength(121);
    expect(
      policyQuestionnaireSchema.safeParse({
        ...DEFAULT_QUESTIONNAIRE,
        contactEmail,
      }).success,
    ).toBe(false);
  });

  it("starts from the page's answers, else another page's, with contact details from Company info", () => {
    const other = {
      ...DEFAULT_QUESTIONNAIRE,
      showsAds: true,
      contactEmail: "old@x.test",
    };
    const variables = [
      { name: "Support e-mail", value: " help@x.test " },
      { name: "Developer", value: "  " },
      { name: "Legal name of the business", value: "Acme GmbH" },
    ];
    expect(initialAnswers(undefined, other, variables)).toMatchObject({
      showsAds: true,
      contactEmail: "help@x.test",
      companyOrDeveloperName: "Acme GmbH",
    });
    expect(initialAnswers({ hasAccounts: true }, other, [])).toMatchObject({
      hasAccounts: true,
      showsAds: false,
    });
  });

  it("stores the written company and e-mail as variables, keeping the others", () => {
    expect(
      variablesAfterWriting(
        [
          { name: "Company name", value: "Old" },
          { name: "Address", value: "Main St" },
        ],
        {
          ...DEFAULT_QUESTIONNAIRE,
          companyOrDeveloperName: " New Co ",
          contactEmail: "",
        },
      ),
    ).toEqual([
      { name: "Address", value: "Main St" },
      { name: "Company name", value: "New Co" },
    ]);
  });
});
