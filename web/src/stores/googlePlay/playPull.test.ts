import { describe, expect, it } from "vitest";
import { createRecordsBackend } from "../../backend/demoBackend";
import type { PlayPullResult, PlayRemoteImage } from "../../native/types";
import { sha256Hex } from "../publishHashes";
import { storeBackend, storageFunctions } from "../../shared/stores/storeBackend";
import { drainHeld } from "../../shared/stores/storeTesting";
import type { StoredObject } from "../../uploads/r2Uploads";
import { newPlayListing } from "../../shared/stores/playListingRules";
import { playPullSummaries, pullPlayListing } from "./playPull";

const image = (order: number, imageType: PlayRemoteImage["imageType"], extra: Partial<PlayRemoteImage> = {}): PlayRemoteImage => ({
  id: `${imageType}-${order}`,
  locale: "en-US",
  imageType,
  url: `https://play-lh.googleusercontent.com/${imageType}/${order}=s0`,
  order,
  ...extra,
});

function setup(images: PlayRemoteImage[], options: { fail?: string; empty?: string[] } = {}) {
  const client = createRecordsBackend({
    workspace: { _id: "w", name: "W" },
    user: { _id: "u" },
    projects: [{ _id: "p", name: "N", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US" }],
  });
  let inFlight = 0;
  let most = 0;
  const releases: (() => void)[] = [];
  const uploads: { fileName: string; mimeType: string }[] = [];
  const result: PlayPullResult = {
    packageName: "com.example.app",
    fingerprint: "f".repeat(64),
    pulledAt: 5000,
    localizations: [{ listing: newPlayListing("de-DE", "N") }, { listing: { ...newPlayListing("en-US", "N"), fullDescription: "Remote text" } }],
    images,
  };
  const commands = {
    pullPlayProject: async () => {
      if (options.fail) throw new Error(options.fail);
      return result;
    },
    downloadPlayImage: async (input: { url: string }) => {
      inFlight++;
      most = Math.max(most, inFlight);
      await new Promise<void>((resolve) => releases.push(resolve));
      inFlight--;
      return options.empty?.includes(input.url) ? "" : btoa("PNG");
    },
  };
  const upload = async (_s: unknown, request: { fileName: string; mimeType: string; body: Blob }): Promise<StoredObject> => {
    uploads.push({ fileName: request.fileName, mimeType: request.mimeType });
    return { objectKey: `k/${request.fileName}`, fileName: request.fileName, mimeType: "image/png", size: request.body.size, checksum: "c" };
  };
  const drain = <T,>(work: Promise<T>) => drainHeld(work, releases);
  const progress: string[] = [];
  const pull = () =>
    drain(
      pullPlayListing({
        commands,
        backend: storeBackend(client),
        storage: storageFunctions(client),
        upload,
        projectId: "p",
        credentialId: "c",
        packageName: "com.example.app",
        onProgress: (done, total) => progress.push(`${done}/${total}`),
      }),
    );
  const argsOf = (name: string) => client.calls.filter((c) => c.name === name).map((c) => c.args);
  return { client, pull, progress, uploads, argsOf, most: () => most };
}

describe("Google Play refresh", () => {
  it("mirrors at most three images at a time and stores the snapshot with their assets, skipping empty downloads", async () => {
    const images = [
      image(0, "featureGraphic", { sha256: "abc" }),
      ...[0, 1, 2, 3].map((n) => image(n, "phoneScreenshots")),
      image(0, "tvScreenshots", { locale: "de-DE" }),
    ];
    const skipped = images[2]!.url;
    const { client, pull, progress, uploads, argsOf, most } = setup(images, { empty: [skipped] });
    const outcome = await pull();

    expect(most()).toBe(3);
    expect(progress).toEqual(["0/6", "1/6", "2/6", "3/6", "4/6", "5/6", "6/6"]);
    expect(uploads.map((u) => u.fileName).sort()).toEqual(
      ["de-DE-tvScreenshots-1.png", "en-US-featureGraphic-1.png", "en-US-phoneScreenshots-1.png", "en-US-phoneScreenshots-3.png", "en-US-phoneScreenshots-4.png"].sort(),
    );
    expect(uploads.every((u) => u.mimeType === "image/png")).toBe(true);

    const registered = argsOf("assets:registerPlayImage");
    const byId = new Map(registered.map((r) => [r.playImageId, r]));
    expect(byId.get("featureGraphic-0")).toMatchObject({ displayType: "PLAY_FEATURE_GRAPHIC", checksum: "abc", order: 0, width: 0, height: 0, remoteLastSeenAt: 5000 });
    expect(byId.get("phoneScreenshots-0")).toMatchObject({ displayType: "PLAY_PHONE", checksum: await sha256Hex(new TextEncoder().encode("PNG")) });
    expect(byId.get("tvScreenshots-0")).toMatchObject({ displayType: "tvScreenshots", locale: "de-DE" });
    expect(byId.has("phoneScreenshots-1")).toBe(false);

    expect(argsOf("assets:pruneStaleStoreMirrors")[0]).toMatchObject({ origin: "play", pulledAt: 5000 });
    const applied = argsOf("playListings:applyPull")[0] as { fingerprint: string; localizations: { listing: { locale: string }; images: { id: string; assetId: string }[] }[] };
    expect(applied.fingerprint).toBe("f".repeat(64));
    expect(applied.localizations.map((l) => [l.listing.locale, l.images.map((i) => i.id)])).toEqual([
      ["de-DE", ["tvScreenshots-0"]],
      ["en-US", ["featureGraphic-0", "phoneScreenshots-0", "phoneScreenshots-2", "phoneScreenshots-3"]],
    ]);
    expect(outcome.locales).toEqual(["de-DE", "en-US"]);
    expect(outcome.summaries.message).toBe("Pulled 2 languages and 6 images from Google Play.");
    expect((await storeBackend(client).runHistory("p"))[0]).toMatchObject({ kind: "pull", provider: "google_play", status: "completed", summary: "2 languages and 6 images pulled from Google Play" });
  });

  it("marks the run failed and applies nothing when the pull fails", async () => {
    const { client, pull, argsOf } = setup([], { fail: "Google Play 403 Forbidden" });
    await expect(pull()).rejects.toThrow();
    expect(argsOf("playListings:applyPull")).toEqual([]);
    expect((await storeBackend(client).runHistory("p"))[0]).toMatchObject({ status: "failed" });
  });

  it.each([
    [1, 1, "Pulled 1 language and 1 image from Google Play."],
    [3, 0, "Pulled 3 languages and 0 images from Google Play."],
  ])("%i languages and %i images", (languages, images, message) => {
    expect(playPullSummaries(languages, images).message).toBe(message);
  });
});
