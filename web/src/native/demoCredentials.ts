// The demonstration's saved keys, the Apple Ads key pair waiting to be registered, and which key
// each project uses for each service.
import type * as T from "./types";
import type { DemoCommands, DemoContext } from "./demoContext";
import { PLACEHOLDER_PUBLIC_KEY } from "./demoSamples";

const filled = (text: string | undefined) => (text ?? "").trim() !== "";

export function demoCredentialCommands({ uuid }: DemoContext) {
  const credentials: T.CredentialSummary[] = [];
  const bindings = {
    asc: new Map<string, string>(),
    play: new Map<string, string>(),
    googleAds: new Map<string, string>(),
    appleAds: new Map<string, string>(),
  };
  let pendingKey: T.AppleAdsGeneratedKey | null = null;

  const addCredential = (summary: T.CredentialSummary) => {
    credentials.push(summary);
    return summary;
  };
  const bind = (map: Map<string, string>) => async (input: T.BindProjectInput) => {
    map.set(input.projectId, input.credentialId);
    return null;
  };
  const lookup = (map: Map<string, string>) => async (projectId: string) => map.get(projectId) ?? null;
  const unbind = (map: Map<string, string>) => async (projectId: string) => {
    map.delete(projectId);
    return null;
  };

  return {
    // Credentials and keys
    saveAscCredential: async (input) =>
      addCredential({
        id: uuid(),
        kind: "app_store_connect",
        label: input.label,
        configured: Boolean(input.keyId) && Boolean(input.privateKeyPem),
      }),
    saveGooglePlayCredential: async (input) =>
      addCredential({
        id: `google_play:${uuid()}`,
        kind: "google_play",
        label: input.label,
        configured: filled(input.serviceAccountJson),
      }),
    connectGoogleAds: async (input) =>
      addCredential({
        id: `google_ads:${uuid()}`,
        kind: "google_ads",
        label: input.label,
        configured: filled(input.developerToken) && filled(input.oauthClientJson),
      }),
    saveAppleAdsCredential: async (input) => {
      pendingKey = null;
      return addCredential({
        id: `apple_ads:${uuid()}`,
        kind: "apple_ads",
        label: input.label,
        configured: filled(input.clientId) && filled(input.teamId) && filled(input.keyId),
      });
    },
    listCredentials: async () => [...credentials],
    disconnectGoogleAds: async (credentialId) => removeCredential(credentialId),
    disconnectAppleAds: async (credentialId) => removeCredential(credentialId),
    generateAppleAdsKey: async () => {
      pendingKey = { keyRef: "apple_ads_pending", publicKeyPem: PLACEHOLDER_PUBLIC_KEY };
      return pendingKey;
    },
    pendingAppleAdsKey: async () => pendingKey,

    // Bindings
    bindAscProject: bind(bindings.asc),
    getAscProjectCredential: lookup(bindings.asc),
    bindPlayProject: bind(bindings.play),
    getPlayProjectCredential: lookup(bindings.play),
    bindGoogleAdsProject: bind(bindings.googleAds),
    getGoogleAdsProjectCredential: lookup(bindings.googleAds),
    unbindGoogleAdsProject: unbind(bindings.googleAds),
    bindAppleAdsProject: bind(bindings.appleAds),
    getAppleAdsProjectCredential: lookup(bindings.appleAds),
    unbindAppleAdsProject: unbind(bindings.appleAds),
  } satisfies DemoCommands;

  async function removeCredential(credentialId: string): Promise<null> {
    const index = credentials.findIndex((c) => c.id === credentialId);
    if (index >= 0) credentials.splice(index, 1);
    return null;
  }
}
