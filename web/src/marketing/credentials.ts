import type { CommandOperations } from "../native/operations";
import type { CredentialSummary } from "../native/types/shared";

export interface MarketingCredentials {
  googleAds: string | null;
  appleAds: string | null;
}

const firstConfigured = (list: readonly CredentialSummary[], kind: string) =>
  list.find((c) => c.kind === kind && c.configured)?.id ?? null;

/** For each network the credential bound to the project, else the first configured one of its kind. */
export async function resolveCredentials(
  commands: Pick<CommandOperations, "listCredentials" | "getGoogleAdsProjectCredential" | "getAppleAdsProjectCredential">,
  projectId: string,
): Promise<MarketingCredentials> {
  const [list, google, apple] = await Promise.all([
    commands.listCredentials(),
    commands.getGoogleAdsProjectCredential(projectId),
    commands.getAppleAdsProjectCredential(projectId),
  ]);
  return {
    googleAds: google ?? firstConfigured(list, "google_ads"),
    appleAds: apple ?? firstConfigured(list, "apple_ads"),
  };
}
