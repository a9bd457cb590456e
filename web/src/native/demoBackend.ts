import type { CommandOperations } from "./operations";
import type * as T from "./types";
import type { DemoContext } from "./demoContext";
import { demoAppleAdsCommands } from "./demoAppleAds";
import { demoCredentialCommands } from "./demoCredentials";
import { demoGoogleAdsCommands } from "./demoGoogleAds";
import { createDemoJobs } from "./demoJobs";
import { demoProjectFileCommands } from "./demoProjectFiles";
import { createDemoReleases } from "./demoReleases";
import { demoSignInCommands } from "./demoSignIn";
import { demoStoreCommands } from "./demoStores";

export interface DemoOptions {
  /** Milliseconds since the Unix epoch; the demo never reads the clock otherwise. */
  now?: () => number;
  uuid?: () => string;
  /**
   * Jobs an earlier run left behind, listed as after a restart. A failed one can be retried: it
   * runs again and has completed by the next listing; an App Store publish with a recovery copy
   * is restored instead, as the desktop program does, and ends "cancelled" in its rollback.
   * Without them no job can be retried.
   */
  jobs?: T.NativeJob[];
}

/**
 * Answers every command-client operation from sample data held in memory, so the interface can be
 * walked through in an ordinary browser. Uploads advance only when jobs are listed, the review only
 * when the App Store status is read: there are no timers.
 */
export function createDemoBackend(options: DemoOptions = {}): CommandOperations {
  const context: DemoContext = {
    now: options.now ?? (() => Date.now()),
    uuid: options.uuid ?? (() => crypto.randomUUID()),
  };
  const loadedAt = context.now();
  const releases = createDemoReleases(context, loadedAt);
  const jobs = createDemoJobs(context, { loadedAt, leftJobs: options.jobs ?? [], publishUpload: releases.publishUpload });
  return {
    ...demoProjectFileCommands(),
    ...demoCredentialCommands(context),
    ...demoStoreCommands(context, jobs),
    ...releases.commands,
    ...jobs.commands,
    ...demoGoogleAdsCommands(context),
    ...demoAppleAdsCommands(context),
    ...demoSignInCommands(),
  };
}
