import { automationSetting, automationUserOn, TEST_BACKEND_KEY } from "./automation";
import { createRecordsBackend, type ProjectImageRecord, type ProjectRecord } from "./demoBackend";
import type { FakeBackend } from "./fakeBackend";
import type { StoreSeed } from "./fakeStores";
import { keepWrites } from "./keptWrites";
import { objectStorageAt } from "./objectStorage";
import { appKey } from "../store/identity";

/**
 * The document an end-to-end test stores under TEST_BACKEND_KEY. Members left out start empty;
 * members for later views (store listings, sync runs, designs …) stay in `seed` for the
 * functions that read them.
 */
export interface TestBackendSeed {
  workspace?: { _id: string; name: string };
  user?: { _id: string; heardFrom?: string };
  projects?: ProjectRecord[];
  images?: ProjectImageRecord[];
  /** Stored designs, each as "designs:create" receives it. */
  designs?: { projectId: string; name: string; document: unknown }[];
  /**
   * Object storage (an https address of host and bucket, talvoy-fakes' say) that uploads are
   * PUT to and stored files are read from, at signed addresses; without it nothing is sent.
   */
  objectStorage?: string;
  /** Reads (function names) that fail as when the backend cannot be reached. */
  failReads?: string[];
  [member: string]: unknown;
}

export interface TestBackend extends FakeBackend {
  readonly seed: TestBackendSeed;
}

/**
 * The seed of the window's in-memory backend: read only with the automation user on (inside the
 * application, under WebDriver); null otherwise. A document that is not a JSON object seeds an
 * empty backend, so a broken test never reaches the real deployment.
 */
export function readTestBackendSeed(): TestBackendSeed | null {
  if (!automationUserOn()) return null;
  const text = automationSetting(TEST_BACKEND_KEY);
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) return parsed as TestBackendSeed;
  } catch {
    // Reported below.
  }
  console.error(`${TEST_BACKEND_KEY} is not a JSON object; the test backend starts empty`);
  return {};
}

/** Where the test backend's state is kept across restarts of the program: the writes since its seed. */
export const TEST_BACKEND_STATE_KEY = appKey("test-backend-state");

/**
 * The in-memory hosted backend of a real-window test, seeded from its document. With `keep`
 * (the test profile's local storage) it holds what earlier runs from the same seed left there,
 * and keeps its own writes there.
 */
export function createTestBackend(seed: TestBackendSeed, keep?: Storage): TestBackend {
  const storage = objectStorageAt(seed.objectStorage);
  const records = createRecordsBackend({
    workspace: seed.workspace ?? { _id: "test-workspace", name: "Test workspace" },
    user: seed.user ?? { _id: "automation-user", heardFrom: "skip" },
    projects: seed.projects ?? [],
    ...(seed.images ? { images: seed.images } : {}),
    ...(seed.designs ? { designs: seed.designs } : {}),
    stores: seed as StoreSeed,
    ...(storage ? { storage } : {}),
  });
  const unreachable = () => {
    throw new Error("The backend could not be reached.");
  };
  records.handle({ queries: Object.fromEntries((seed.failReads ?? []).map((name) => [name, unreachable])) });
  const backend = keep ? keepWrites(records, JSON.stringify(seed), keep, TEST_BACKEND_STATE_KEY) : records;
  return Object.assign(backend, { seed });
}
