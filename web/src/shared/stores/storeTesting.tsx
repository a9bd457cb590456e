// Fixtures of the store views' component tests: an in-memory backend with one project and a
// demonstration command client with a bound App Store key.
import { act, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { vi } from "vitest";
import { createRecordsBackend, type ProjectRecord } from "../../backend/demoBackend";
import type { StoreSeed } from "../../backend/fakeStores";
import { BackendContext } from "../../backend/hooks";
import type { StoreListingRow } from "../../backend/storeRecords";
import { createDemoBackend } from "../../native/demoBackend";
import type { ListingLocale, NativeJob } from "../../native/types";
import type { UiProject } from "../../store/uiStore";

export const validListing = (locale = "en-US", changes: Partial<ListingLocale> = {}): ListingLocale => ({
  locale,
  name: "Northstar",
  subtitle: "Plan trips",
  description: "A planner for dark skies.",
  promotionalText: "",
  keywords: "stars,sky",
  supportUrl: "https://example.com/support",
  marketingUrl: "",
  whatsNew: "Faster maps.",
  ...changes,
});

export function listingRow(listing: ListingLocale, fields: Partial<StoreListingRow> = {}): StoreListingRow {
  return {
    _id: `row-${listing.locale}`,
    projectId: "p1",
    locale: listing.locale,
    schemaVersion: 2,
    draftV2: listing,
    revision: 1,
    remoteSnapshotV2: { listing, screenshots: [] },
    remoteFingerprint: "demo-remote-fingerprint",
    conflictFields: [],
    ascVersionLocalizationId: `vl-${listing.locale}`,
    ...fields,
  };
}

export const PROJECT: ProjectRecord = {
  _id: "p1",
  name: "  Northstar Sky! ",
  updatedAt: 0,
  status: "synced",
  locales: ["en-US"],
  primaryLocale: "en-US",
  ascAppId: "1234567890",
  ascAppName: "Northstar",
  ascBundleId: "com.example.northstar",
  ascVersionId: "demo-version",
  ascVersionString: "1.0",
};

export function uiProject(record: ProjectRecord = PROJECT, extra: Partial<UiProject> = {}): UiProject {
  const { _id, ...rest } = record;
  return { ...(rest as Omit<UiProject, "id">), id: _id, document: null, documentHydrated: true, ...extra };
}

/** A demonstration command client with a configured App Store key bound to the project. */
export async function boundCommands(jobs?: NativeJob[]) {
  const commands = createDemoBackend(jobs ? { jobs } : {});
  const key = await commands.saveAscCredential({ label: "Team", keyId: "K", privateKeyPem: "pem" });
  await commands.bindAscProject({ projectId: "p1", credentialId: key.id });
  return { commands, credentialId: key.id };
}

export function storeBackendWith(stores: StoreSeed, project: ProjectRecord = PROJECT) {
  return createRecordsBackend({ workspace: { _id: "w", name: "W" }, user: { _id: "u" }, projects: [project], stores });
}

export function renderWith(backend: ReturnType<typeof storeBackendWith>, ui: ReactElement) {
  return render(<BackendContext.Provider value={backend}>{ui}</BackendContext.Provider>);
}

/** Lets pending promises and timers up to `ms` run, inside act. */
export async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

// Taken before any test installs fake timers.
const realSetTimeout = globalThis.setTimeout;

/**
 * Waits until `condition` holds, for work that ends on real input and output (hashing in the crypto
 * thread pool), which no fake clock drives: real time passes between the checks, and each check
 * lets React render what arrived.
 */
export async function until(condition: () => boolean, what: string, attempts = 2000) {
  for (let i = 0; i < attempts; i++) {
    if (condition()) return;
    await new Promise((resolve) => realSetTimeout(resolve, 5));
    await advance();
  }
  throw new Error(`still waiting for ${what}`);
}

/** The `syncRuns:update` calls as "status: summary" texts. */
export function runUpdates(backend: ReturnType<typeof storeBackendWith>): string[] {
  return backend.calls.filter((c) => c.name === "syncRuns:update").map((c) => `${String(c.args.status)}: ${String(c.args.summary ?? c.args.error ?? "")}`);
}

/** Runs `work` to its end, letting one held-back download go on each turn, as a slow store would. */
export async function drainHeld<T>(work: Promise<T>, held: (() => void)[]): Promise<T> {
  let settled = false;
  void work.then(
    () => (settled = true),
    () => (settled = true),
  );
  while (!settled) {
    await new Promise((r) => setTimeout(r, 0));
    held.shift()?.();
  }
  return work;
}
