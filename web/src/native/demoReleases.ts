// The demonstration's releases: the App Store version through review to live, with the review
// moving on each time the status is read, and the Google Play tracks with their staged rollouts.
import type * as T from "./types";
import { copy, fail, type DemoCommands, type DemoContext } from "./demoContext";
import type { UploadRecord } from "./demoJobs";
import { iso, sampleAppleRelease, samplePlayRelease } from "./demoSamples";

export function createDemoReleases({ now }: DemoContext, loadedAt: number) {
  const apple = sampleAppleRelease(loadedAt);
  let statusRequests = 0;
  const play = samplePlayRelease(loadedAt);

  const releaseCurrentVersion = () => {
    if (!apple.current) return;
    apple.live = { ...apple.current, phase: "live", state: "READY_FOR_DISTRIBUTION" };
    delete apple.current;
    apple.builds = [];
  };

  const advanceReview = () => {
    const current = apple.current;
    if (current?.phase === "waiting") {
      current.phase = "in_review";
      current.state = "IN_REVIEW";
      if (apple.submission) apple.submission.state = "IN_REVIEW";
    } else if (current?.phase === "in_review") {
      delete apple.submission;
      if (current.releaseType === "AFTER_APPROVAL") {
        releaseCurrentVersion();
      } else {
        current.phase = "pending_release";
        current.state = "PENDING_DEVELOPER_RELEASE";
      }
    }
  };

  /** A finished upload's build as its store lists it next. */
  const publishUpload = (upload: UploadRecord) => {
    const buildNumber = upload.build.buildNumber ?? "0";
    if (upload.store === "apple") {
      const id = `build-${buildNumber}`;
      let build = apple.builds.find((b) => b.id === id);
      if (!build) {
        build = {
          id,
          buildNumber,
          versionString: upload.build.versionName ?? "1.4.0",
          uploadedAt: iso(now()),
          processingState: "PROCESSING",
          expired: false,
        };
        apple.builds.unshift(build);
      }
      apple.newestBuild = build;
      statusRequests = 0;
    } else {
      const versionCode = Number(buildNumber);
      const trackName = upload.track ?? "internal";
      if (!play.bundles.some((b) => b.versionCode === versionCode)) {
        const bundle: T.PlayBundle = { versionCode, tracks: [trackName] };
        if (upload.build.versionName) bundle.name = upload.build.versionName;
        play.bundles.unshift(bundle);
      }
      // As Google Play holds it after the upload's edit: the bundle waits on its track as the one draft there.
      const draft: T.PlayRelease = { versionCodes: [versionCode], status: "draft", notesLocales: [] };
      const track = play.tracks.find((t) => t.track === trackName);
      if (track) track.releases = [...track.releases.filter((r) => r.status !== "draft"), draft];
      else play.tracks.push({ track: trackName, releases: [draft] });
    }
  };

  const commands = {
    // App Store release
    getAppleReleaseStatus: async () => {
      advanceReview();
      statusRequests += 1;
      if (statusRequests > 2) {
        for (const build of apple.builds) {
          if (build.processingState === "PROCESSING") build.processingState = "VALID";
        }
      }
      apple.fetchedAt = now();
      return copy(apple);
    },
    submitAppleReview: async (input) => {
      const build = apple.builds.find((b) => b.id === input.buildId);
      const current = apple.current;
      if (!build || !current) fail("App Store Connect 404: not found");
      if (build.usesNonExemptEncryption === undefined) {
        if (input.usesNonExemptEncryption === undefined || input.usesNonExemptEncryption === null) {
          return { submitted: false, issues: [{ kind: "export_compliance", detail: "" }] };
        }
        build.usesNonExemptEncryption = input.usesNonExemptEncryption;
      }
      if (build.buildNumber === "51") {
        return {
          submitted: false,
          issues: [
            { kind: "app_privacy", detail: "You must answer the app privacy questions." },
            { kind: "age_rating", detail: "The age rating is not complete." },
          ],
          status: copy(apple),
        };
      }
      current.build = copy(build);
      current.releaseType = input.releaseType;
      current.phase = "waiting";
      current.state = "WAITING_FOR_REVIEW";
      apple.submission = { id: "submission-1", state: "WAITING_FOR_REVIEW", submittedAt: iso(now()) };
      return { submitted: true, issues: [], status: copy(apple) };
    },
    cancelAppleReview: async () => {
      if (apple.current) {
        apple.current.phase = "draft";
        apple.current.state = "PREPARE_FOR_SUBMISSION";
      }
      delete apple.submission;
      return copy(apple);
    },
    releaseAppleVersion: async () => {
      releaseCurrentVersion();
      return copy(apple);
    },

    // Google Play release
    getPlayReleaseStatus: async () => {
      play.fetchedAt = now();
      return copy(play);
    },
    releasePlayBundle: async (input) => {
      const percent = input.rolloutPercent ?? 100;
      const bundle = play.bundles.find((b) => b.versionCode === input.versionCode);
      const release: T.PlayRelease = {
        versionCodes: [input.versionCode],
        status: input.asDraft ? "draft" : percent < 100 ? "inProgress" : "completed",
        notesLocales: ["en-US"],
      };
      if (bundle?.name !== undefined) release.name = bundle.name;
      if (percent < 100 && !input.asDraft) release.userFraction = percent / 100;
      const track = play.tracks.find((t) => t.track === input.track);
      if (track) track.releases = [release];
      else play.tracks.push({ track: input.track, releases: [release] });
      if (bundle && !bundle.tracks.includes(input.track)) bundle.tracks.push(input.track);
      return { released: true, status: copy(play) };
    },
    updatePlayRollout: async (input) => {
      const production = play.tracks.find((t) => t.track === "production");
      const staged = production?.releases.find((r) => r.status === "inProgress" || r.status === "halted");
      if (!staged) fail("There is no staged rollout to change");
      if (input.action === "complete") {
        staged.status = "completed";
        delete staged.userFraction;
      } else if (input.action === "halt") {
        staged.status = "halted";
      } else if (input.action === "resume") {
        staged.status = "inProgress";
      } else {
        staged.status = "inProgress";
        staged.userFraction = (input.percent ?? 50) / 100;
      }
      return { released: true, status: copy(play) };
    },
  } satisfies DemoCommands;

  return { publishUpload, commands };
}
