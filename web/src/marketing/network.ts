import { localStore } from "../store/browserStorage";
import type { AdProvider } from "./records";

export const NETWORK_LABELS: Record<AdProvider, string> = { apple_search_ads: "Apple Ads", google_ads: "Google Ads" };

const key = (projectId: string) => `talvoy:ad-network:${projectId}`;

/** The remembered network of a project: only a stored "google_ads" chooses Google Ads. */
export function readNetwork(projectId: string): AdProvider {
  try {
    return localStore()?.getItem(key(projectId)) === "google_ads" ? "google_ads" : "apple_search_ads";
  } catch {
    return "apple_search_ads";
  }
}

export function storeNetwork(projectId: string, network: AdProvider): void {
  try {
    localStore()?.setItem(key(projectId), network);
  } catch {
    // The choice then lasts only while the section is open.
  }
}
