import type { SetupGuide } from "../kit";

export type GuideId = "app-store-connect" | "google-play" | "google-ads" | "apple-ads";

const GOOGLE_CLOUD = "https://console.cloud.google.com";

export const setupGuides: Record<GuideId, SetupGuide> = {
  "app-store-connect": {
    title: "Connect App Store Connect",
    intro: "One API key lets Talvoy update your App Store listing and screenshots, and send builds to review.",
    steps: [
      {
        text: "In App Store Connect, open Users and Access, then the Integrations tab.",
        link: { label: "Open App Store Connect keys", url: "https://appstoreconnect.apple.com/access/integrations/api" },
      },
      { text: "Under Team Keys, click + to generate a key. Give it the App Manager role." },
      { text: "Download the .p8 file. Apple allows this exactly once, so keep a copy somewhere safe." },
      { text: "Copy the Key ID from the row you just created (10 characters), and the Issuer ID printed above the Team Keys table." },
      { text: "Back here: paste the Key ID and Issuer ID, choose the .p8 file, then click Save." },
    ],
    note: "An Individual key has no Issuer ID. If Apple gave you one of those, switch Key type to Individual and leave Issuer ID blank.",
  },
  "google-play": {
    title: "Connect Google Play",
    intro: "Two consoles are involved: Google Cloud issues the key, Play Console grants it access.",
    steps: [
      {
        text: "In Google Cloud Console, open IAM & Admin → Service Accounts and select the Cloud project linked to your Play developer account.",
        link: { label: "Open Service Accounts", url: `${GOOGLE_CLOUD}/iam-admin/serviceaccounts` },
      },
      {
        text: "Create a service account (or open an existing one), then open its Keys tab → Add key → Create new key → JSON. The file downloads once.",
      },
      {
        text: "Enable the Google Play Android Developer API for that same Cloud project, or every request is refused.",
        link: { label: "Enable the API", url: `${GOOGLE_CLOUD}/apis/library/androidpublisher.googleapis.com` },
      },
      { text: "Copy the service account's email address (ends in iam.gserviceaccount.com)." },
      {
        text: "In Play Console, open Users and permissions → Invite new user, paste that email, and grant it Manage store presence for your app. To send releases from Talvoy, also grant Release to testing tracks and Release to production.",
        link: { label: "Open Play Console", url: "https://play.google.com/console" },
      },
      { text: "Back here: choose the downloaded JSON file and click Save." },
    ],
    note: "Play can take a few minutes to apply a new invitation. If the first test fails on permissions, wait a moment and test again before changing anything.",
  },
  "google-ads": {
    title: "Connect Google Ads",
    intro: "Needs two things: a developer token from your manager account, and a desktop OAuth client.",
    steps: [
      {
        text: "Sign in to your Google Ads manager account (MCC) and open Tools and settings → Setup → API Center. A standard Ads account has no API Center.",
        link: { label: "Open API Center", url: "https://ads.google.com/aw/apicenter" },
      },
      { text: "Apply for Basic access, then copy the 22-character developer token." },
      {
        text: "In Google Cloud Console, open APIs & Services → Credentials. If prompted, configure the OAuth consent screen first: choose External and add your own Google account under Test users.",
        link: { label: "Open Credentials", url: `${GOOGLE_CLOUD}/apis/credentials` },
      },
      { text: "Click Create credentials → OAuth client ID, choose Desktop app as the type, name it, then Download JSON." },
      { text: "Back here: paste the developer token and choose the client JSON, or paste its ID and secret into the manual fields." },
    ],
    note: "A new developer token starts in test mode and only reaches live campaigns once Google approves Basic access, which can take a few days.",
  },
  "apple-ads": {
    title: "Connect Apple Ads",
    intro: "No terminal needed: Talvoy generates the key, Apple only ever sees its public half.",
    steps: [
      { text: "Sign in to Apple Ads and open Account Settings → API.", link: { label: "Open Apple Ads", url: "https://ads.apple.com/" } },
      { text: "Back here: click Generate key and copy the public key it shows." },
      { text: "Paste the public key into the API page and save. Apple then shows a clientId, teamId and keyId." },
      { text: "Paste those three values here and click Connect. The connection is verified right away." },
    ],
    note: "Apple Ads has no test accounts. Talvoy creates every campaign paused, and an account without a payment method can never spend.",
  },
};
