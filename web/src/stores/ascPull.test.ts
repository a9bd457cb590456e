import { describe, expect, it } from "vitest";
import { createRecordsBackend } from "../backend/demoBackend";
import type { AscPullResult, RemoteScreenshot } from "../native/types";
import type { StoredObject } from "../uploads/r2Uploads";
import { pullAscListing, pullSummaries } from "./ascPull";
import { blankListing } from "../shared/stores/listingRules";
import { storeBackend, storageFunctions } from "../shared/stores/storeBackend";
import { drainHeld } from "../shared/stores/storeTesting";

const shot = (order: number, locale = "en-US"): RemoteScreenshot => ({
  id: `s${order}-${locale}`,
  setId: "set",
  locale,
  displayType: "APP_IPHONE_67",
  fileName: `s${order}.png`,
  width: 1290,
  height: 2796,
  downloadUrl: `https://is1-ssl.mzstatic.com/${order}.png`,
  order,
  ...(order === 0 ? { checksum: "abc" } : {}),
});

function setup(screenshots: RemoteScreenshot[], fail?: string) {
  const client = createRecordsBackend({
    workspace: { _id: "w", name: "W" },
    user: { _id: "u" },
    projects: [{ _id: "p", name: "N", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US" }],
  });
  const log: string[] = [];
  let inFlight = 0;
  let most = 0;
  const releases: (() => void)[] = [];
  const result: AscPullResult = {
    appId: "a",
    versionId: "v",
    fingerprint: "f".repeat(64),
    pulledAt: 5000,
    localizations: [
      { listing: { ...blankListing("en-US", "N"), description: "Remote text" }, versionLocalizationId: "vl-en" },
      { listing: blankListing("de-DE", "N"), appInfoLocalizationId: "ai-de", versionLocalizationId: "vl-de" },
    ],
    screenshots,
  };
  const commands = {
    pullAscProject: async (input: object) => {
      log.push(`pull ${JSON.stringify(input)}`);
      if (fail) throw new Error(fail);
      return result;
    },
    downloadAscScreenshot: async (input: { url: string }) => {
      log.push(`download ${input.url}`);
      inFlight++;
      most = Math.max(most, inFlight);
      await new Promise<void>((resolve) => releases.push(resolve));
      inFlight--;
      return btoa("PNG");
    },
  };
  const upload = async (_s: unknown, request: { fileName: string; body: Blob }): Promise<StoredObject> => ({
    objectKey: `k/${request.fileName}`,
    fileName: request.fileName,
    mimeType: "image/png",
    size: request.body.size,
    checksum: "c",
  });
  // Releases waiting downloads one at a time until the pull settles.
  const drain = <T,>(work: Promise<T>) => drainHeld(work, releases);
  const progress: string[] = [];
  const pull = () =>
    drain(
      pullAscListing({
        commands,
        backend: storeBackend(client),
        storage: storageFunctions(client),
        upload,
        projectId: "p",
        credentialId: "c",
        appId: "a",
        versionId: "v",
        onProgress: (done, total) => progress.push(`${done}/${total}`),
      }),
    );
  return { client, log, pull, progress, most: () => most };
}

describe("App Store pull", () => {
  it("pulls, copies at most three screenshots at a time, prunes, applies and completes the run", async () => {
    const { client, log, pull, progress, most } = setup([0, 1, 2, 3, 4].map((n) => shot(n)));
    const outcome = await pull();
    expect(log[0]).toBe('pull {"credentialId":"c","appId":"a","versionId":"v"}');
    expect(log.filter((l) => l.startsWith("download"))).toHaveLength(5);
    expect(most()).toBe(3);
    expect(progress).toEqual(["0/5", "1/5", "2/5", "3/5", "4/5", "5/5"]);
    expect(outcome.locales).toEqual(["en-US", "de-DE"]);

    const writes = client.calls.filter((c) => c.kind !== "query").map((c) => c.name);
    expect(writes[0]).toBe("syncRuns:create");
    expect(writes.slice(-3)).toEqual(["assets:pruneStaleStoreMirrors", "storeListings:applyPull", "syncRuns:update"]);
    const apply = client.calls.find((c) => c.name === "storeListings:applyPull")!.args as { localizations: { screenshots: { id: string; assetId: string; checksum?: string }[] }[] };
    // Records come back in pull order with their new asset ids, whatever order the copies finished in.
    expect(apply.localizations[0]!.screenshots.map((s) => s.id)).toEqual(["s0-en-US", "s1-en-US", "s2-en-US", "s3-en-US", "s4-en-US"]);
    expect(apply.localizations[0]!.screenshots[0]).toMatchObject({ checksum: "abc", assetId: expect.any(String) });
    expect(apply.localizations[1]).toMatchObject({ appInfoLocalizationId: "ai-de", versionLocalizationId: "vl-de", screenshots: [] });
    const run = (await storeBackend(client).runHistory("p"))[0];
    expect(run).toMatchObject({ kind: "pull", provider: "apple", status: "completed", summary: "2 languages and 5 screenshots pulled" });
  });

  it("marks the run failed with the mapped message", async () => {
    const { client, pull } = setup([], "App Store Connect 400 Bad Request");
    await expect(pull()).rejects.toThrow("App Store Connect 400");
    expect((await storeBackend(client).runHistory("p"))[0]).toMatchObject({
      status: "failed",
      error: "App Store Connect could not load this. Try again later.",
    });
  });

  it.each([
    [1, 1, "1 language and 1 screenshot pulled", "Pulled 1 language and 1 screenshot."],
    [3, 12, "3 languages and 12 screenshots pulled", "Pulled 3 languages and 12 screenshots."],
    [1, 0, "1 localization pulled; no 6.9-inch screenshots found", "Pulled 1 localization. No 6.9-inch screenshots were found in this App Store version."],
    [2, 0, "2 localizations pulled; no 6.9-inch screenshots found", "Pulled 2 localizations. No 6.9-inch screenshots were found in this App Store version."],
  ])("%i languages and %i screenshots", (languages, shots, run, message) => {
    expect(pullSummaries(languages, shots)).toEqual({ run, message });
  });
});
