import { automationSetting, automationUserOn, TEST_BACKEND_KEY } from "./automation";
import { createRecordsBackend, type ProjectImageRecord, type ProjectRecord } from "./demoBackend";
import type { FakeBackend } from "./fakeBackend";
import type { StoreSeed } from "./fakeStores";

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

/** The in-memory hosted backend of a real-window test, seeded from its document. */
export function createTestBackend(seed: TestBackendSeed): TestBackend {
  const backend = createRecordsBackend({
    workspace: seed.workspace ?? { _id: "test-workspace", name: "Test workspace" },
    user: seed.user ?? { _id: "automation-user", heardFrom: "skip" },
    projects: seed.projects ?? [],
    ...(seed.images ? { images: seed.images } : {}),
    ...(seed.designs ? { designs: seed.designs } : {}),
    stores: seed as StoreSeed,
  });
  return Object.assign(backend, { seed });
}
