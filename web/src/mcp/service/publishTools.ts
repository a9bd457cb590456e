import type { BackendClient } from "../../backend/client";
import { failureText } from "../../errors/failure";
import type { CommandOperations } from "../../native/operations";
import type { ListingLocale, PlayListingLocale, PublishPlan } from "../../native/types";
import { playListingIssues } from "../../shared/stores/playListingRules";
import { listingIssues } from "../../shared/stores/listingRules";
import { MAX_WAITING_OPERATIONS, operationAnswer, storeContext, waitingOperations, type OperationRecord, type StoreContext } from "../storeTools";
import type { Executor } from "./executor";
import type { ScreenshotSource, ScreenshotStaging } from "./publishScreenshots";
import { fail, type Args, type ToolCall } from "./tools";

type Store = "apple" | "google_play";
type Backend = Pick<BackendClient, "query" | "mutation">;

/** An image the plan sends to the store, staged in backend storage. */
export interface PublishArtifact {
  locale: string;
  displayType: string;
  imageType: string;
  url: string;
  fileName: string;
  checksum: string;
  order: number;
  width: number;
  height: number;
  sourceHash?: string;
}

/** A listing draft row of either store as the backend keeps it. */
interface DraftRow {
  locale: string;
  draft?: Record<string, unknown>;
  draftV2?: Record<string, unknown>;
  conflictFields?: string[];
  appInfoLocalizationId?: string;
  versionLocalizationId?: string;
}

export interface PublishDeps {
  backend: Backend;
  commands: Pick<CommandOperations, "pullAscProject" | "pullPlayProject" | "planAscPublish" | "planPlayPublish" | "executeAscPublish" | "executePlayPublish">;
  /** Problems of a listing draft by the store's listing rules; none when it may be sent. */
  listingProblems(store: Store, draft: Record<string, unknown>): string[];
  /** Checks and stages the screenshots of the store's designs for "replace". */
  screenshots: Pick<ScreenshotStaging, "sources" | "stage">;
  /** Failures of background saves are shown as the host's error. */
  noteError(text: string): void;
}

interface Prepared {
  plan: PublishPlan;
  syncRunId: string;
  fingerprint: string;
}

/** The store editors' rule messages for a listing draft; none when it may be sent. */
export function listingProblems(store: Store, draft: Record<string, unknown>): string[] {
  if (store === "apple") return listingIssues(draft as unknown as ListingLocale).map((issue) => issue.message);
  const listing = { locale: "", title: "", shortDescription: "", fullDescription: "", video: "", releaseNotes: "", ...draft } as PlayListingLocale;
  return playListingIssues(listing).map((issue) => issue.message);
}

/** `prepare_publish` and the publish branch of executing a prepared operation. */
export function createPublishTools(executor: Executor, deps: PublishDeps) {
  const { backend, commands } = deps;

  async function pull(store: Store, projectId: string, context: StoreContext, reauthorize: () => Promise<void>): Promise<string> {
    let answer: { conflicted?: string[] } | null;
    if (store === "apple") {
      const versionId = context.project.ascVersionId;
      if (typeof versionId !== "string" || !versionId) fail("VERSION_REQUIRED:Connect an editable store version first");
      const pulled = await commands.pullAscProject({ credentialId: context.credentialId, appId: context.app, versionId });
      await reauthorize();
      const shots = pulled.screenshots as { locale?: string }[];
      answer = await backend.mutation("storeListings:applyPull", {
        projectId,
        fingerprint: pulled.fingerprint,
        pulledAt: pulled.pulledAt,
        localizations: pulled.localizations.map((l) => ({
          listing: l.listing,
          ...(l.appInfoLocalizationId ? { appInfoLocalizationId: l.appInfoLocalizationId } : {}),
          versionLocalizationId: l.versionLocalizationId,
          screenshots: shots.filter((s) => s.locale === l.listing.locale),
        })),
      });
      if (answer?.conflicted?.length) fail(`STORE_CONFLICT:${answer.conflicted.join(", ")}`);
      return pulled.fingerprint;
    }
    const pulled = await commands.pullPlayProject({ credentialId: context.credentialId, packageName: context.app });
    await reauthorize();
    const images = pulled.images as { locale?: string }[];
    answer = await backend.mutation("playListings:applyPull", {
      projectId,
      fingerprint: pulled.fingerprint,
      pulledAt: pulled.pulledAt,
      localizations: pulled.localizations.map((l) => ({ listing: l.listing, images: images.filter((i) => i.locale === l.listing.locale) })),
    });
    if (answer?.conflicted?.length) fail(`STORE_CONFLICT:${answer.conflicted.join(", ")}`);
    return pulled.fingerprint;
  }

  async function listingLocales(store: Store, projectId: string, locales: string[]) {
    const [drafts, workspace] = await Promise.all([
      backend.query<DraftRow[]>(store === "apple" ? "storeListings:byProject" : "playListings:byProject", { projectId }),
      store === "apple" ? backend.query<{ activeVersionIsFirst?: boolean } | null>("projectWorkspace:get", { projectId }) : null,
    ]);
    return [...new Set(locales)].map((locale) => {
      const row = drafts?.find((d) => d.locale === locale);
      const draft = store === "apple" ? row?.draftV2 : row?.draft;
      if (!row || !draft || (row.conflictFields?.length ?? 0) > 0) fail(`INVALID_LISTING:${locale}`);
      const listing = { ...draft, locale, ...(store === "apple" && workspace?.activeVersionIsFirst ? { whatsNew: "" } : {}) };
      if (deps.listingProblems(store, listing).length > 0) fail(`INVALID_LISTING:${locale}`);
      if (store === "google_play") return listing;
      return {
        listing,
        ...(row.appInfoLocalizationId ? { appInfoLocalizationId: row.appInfoLocalizationId } : {}),
        ...(row.versionLocalizationId ? { versionLocalizationId: row.versionLocalizationId } : {}),
      };
    });
  }

  async function featureGraphics(projectId: string, locales: string[]): Promise<PublishArtifact[]> {
    const stored = await backend.query<{ locale: string; url?: string; fileName?: string; fromStore?: boolean; width?: number; height?: number }[]>(
      "assets:playFeatureGraphics",
      { projectId },
    );
    return (stored ?? [])
      .filter((g) => locales.includes(g.locale) && g.url && !g.fromStore)
      .map((g) => ({
        locale: g.locale,
        displayType: "featureGraphic",
        imageType: "featureGraphic",
        url: g.url!,
        fileName: g.fileName ?? `feature-graphic-${g.locale}.png`,
        checksum: "",
        order: 0,
        width: g.width ?? 1024,
        height: g.height ?? 500,
      }));
  }

  /** Pulls, checks and stages a publication, and has the native side plan it. */
  async function preparePublication(record: OperationRecord, context: StoreContext): Promise<Prepared> {
    const { projectId, connectionId } = record;
    const args = record.input as Args & { store: Store; locales: string[]; screenshotMode: string; screenshotLocales?: string[] };
    const store = args.store;
    const reauthorize = () => executor.authorize(connectionId, projectId, true, true);
    await reauthorize();
    const remoteFingerprint = await pull(store, projectId, context, reauthorize);
    const fingerprint = await executor.publicationFingerprint(projectId);
    const locales = await listingLocales(store, projectId, args.locales);
    const designs: ScreenshotSource[] = args.screenshotMode === "replace" ? await deps.screenshots.sources(projectId, store) : [];
    await reauthorize();
    const run = await backend.mutation<string | { _id: string }>("syncRuns:create", {
      projectId,
      kind: "publish",
      remoteFingerprint,
      ...(store === "google_play" ? { provider: "google_play" } : {}),
    });
    const syncRunId = typeof run === "string" ? run : run._id;
    try {
      await backend.mutation("syncRuns:update", { syncRunId, status: "running", summary: "Preparing MCP publication" });
      const artifacts: PublishArtifact[] = [];
      if (designs.length > 0)
        artifacts.push(
          ...(await deps.screenshots.stage(designs, { projectId, store, locales: args.locales, screenshotLocales: args.screenshotLocales ?? args.locales, syncRunId, reauthorize })),
        );
      if (store === "google_play") artifacts.push(...(await featureGraphics(projectId, args.locales)));
      await reauthorize();
      if ((await executor.publicationFingerprint(projectId)) !== fingerprint) fail("REVISION_CONFLICT:Content changed during preparation");
      const plan =
        store === "apple"
          ? await commands.planAscPublish({
              projectId,
              credentialId: context.credentialId,
              appId: context.app,
              versionId: context.project.ascVersionId as string, // checked by the pull above
              expectedRemoteFingerprint: remoteFingerprint,
              locales: locales as never,
              artifacts,
            })
          : await commands.planPlayPublish({
              projectId,
              credentialId: context.credentialId,
              packageName: context.app,
              expectedRemoteFingerprint: remoteFingerprint,
              locales: locales as never,
              artifacts,
            });
      await reauthorize();
      await backend.mutation("syncRuns:update", { syncRunId, status: "waiting", summary: "Ready to execute through MCP" });
      return { plan, syncRunId, fingerprint };
    } catch (failure) {
      await backend.mutation("syncRuns:update", { syncRunId, status: "failed", error: failureText(failure) }).catch(() => undefined);
      throw failure;
    }
  }

  async function preparePublish(call: ToolCall) {
    const record = call.record;
    if (!record) fail("INVALID_INPUT:requestId is required");
    if (waitingOperations(executor.useMcp.getState().operations) >= MAX_WAITING_OPERATIONS) fail("BUSY:Execute pending operations first");
    const context = await storeContext(executor.storeHost(call.connectionId), record.projectId, call.args.store as Store);
    void preparePublication(record, context).then(
      async (prepared) => {
        await executor.authorize(record.connectionId, record.projectId, true, true);
        await executor.saveOperation({ ...record, status: "ready", fingerprint: prepared.fingerprint, snapshot: prepared });
      },
      async (failure) => {
        if (executor.signedInUser() !== record.userId) return;
        await executor.saveOperation({ ...record, status: "failed", error: failureText(failure) });
      },
    ).catch((failure) => deps.noteError(failureText(failure)));
    return operationAnswer(record);
  }

  /** Starts the planned publication's job; the record follows the job from then on. */
  async function carryOutPublish(record: OperationRecord, _context: StoreContext): Promise<OperationRecord> {
    await executor.authorize(record.connectionId, record.projectId, true, true);
    const { plan, syncRunId } = record.snapshot as Prepared;
    const job = record.input.store === "apple" ? await commands.executeAscPublish(plan.id) : await commands.executePlayPublish(plan.id);
    const running: OperationRecord = { ...record, status: "running", jobId: job.id };
    await executor.saveOperation(running);
    await backend
      .mutation("syncRuns:update", { syncRunId, status: "running", nativeJobId: job.id, summary: "MCP publish job started" })
      .catch(() => undefined);
    return running;
  }

  return { preparePublish, carryOutPublish };
}
