import type { FunctionRef } from "./api";

/** The backend functions the interface calls, by module (nested modules as nested members). */
export interface Api {
  readonly account: {
    readonly deleteAccount: FunctionRef;
    readonly exportDataFile: FunctionRef;
  };
  readonly adCampaigns: {
    readonly bindConnection: FunctionRef;
    readonly campaignAssets: FunctionRef;
    readonly campaignKeywords: FunctionRef;
    readonly markConnectionSynced: FunctionRef;
    readonly replaceAssets: FunctionRef;
    readonly startOperation: FunctionRef;
    readonly updateOperation: FunctionRef;
    readonly upsertCampaign: FunctionRef;
    readonly upsertDailyMetrics: FunctionRef;
    readonly upsertKeywords: FunctionRef;
    readonly workspace: FunctionRef;
  };
  readonly ai: {
    readonly brief: {
      readonly analyzeProjectFiles: FunctionRef;
      readonly composeProjectBrief: FunctionRef;
    };
    readonly generations: {
      readonly logoHistory: FunctionRef;
    };
    readonly imageJobs: {
      readonly forProject: FunctionRef;
      readonly markApplied: FunctionRef;
      readonly markSeen: FunctionRef;
      readonly mine: FunctionRef;
      readonly startImageEdit: FunctionRef;
      readonly startLogoConcepts: FunctionRef;
      readonly startLogoMark: FunctionRef;
      readonly startRefineLogo: FunctionRef;
    };
    readonly policyPages: {
      readonly generatePage: FunctionRef;
      readonly reviewPage: FunctionRef;
    };
    readonly screenshots: {
      readonly enhanceJob: FunctionRef;
      readonly startEnhance: FunctionRef;
      readonly unappliedEnhanceJobs: FunctionRef;
    };
    readonly siteCopy: {
      readonly generateSite: FunctionRef;
      readonly translateSiteCopy: FunctionRef;
    };
    readonly storeCopy: {
      readonly generateApple: FunctionRef;
      readonly generatePlay: FunctionRef;
    };
    readonly translate: {
      readonly translateListing: FunctionRef;
    };
    readonly uploads: {
      readonly createAiUploadUrl: FunctionRef;
    };
    readonly videoCopy: {
      readonly suggest: FunctionRef;
    };
  };
  readonly appVersion: {
    readonly minimumDesktopVersion: FunctionRef;
  };
  readonly artboards: {
    readonly create: FunctionRef;
    readonly get: FunctionRef;
    readonly remove: FunctionRef;
    readonly reorder: FunctionRef;
    readonly save: FunctionRef;
  };
  readonly assetUsage: {
    readonly byProject: FunctionRef;
  };
  readonly assets: {
    readonly copyFromStore: FunctionRef;
    readonly getUrl: FunctionRef;
    readonly getUrls: FunctionRef;
    readonly hasStoreImages: FunctionRef;
    readonly listEditorAssets: FunctionRef;
    readonly listIcons: FunctionRef;
    readonly listLogoMarks: FunctionRef;
    readonly listScreenshots: FunctionRef;
    readonly playFeatureGraphics: FunctionRef;
    readonly pruneStaleStoreMirrors: FunctionRef;
    readonly register: FunctionRef;
    readonly registerAscScreenshot: FunctionRef;
    readonly registerPlayImage: FunctionRef;
    readonly remove: FunctionRef;
    readonly replaceFile: FunctionRef;
  };
  readonly creatives: {
    readonly browseMedia: FunctionRef;
    readonly current: FunctionRef;
    readonly get: FunctionRef;
    readonly list: FunctionRef;
    readonly media: FunctionRef;
    readonly remove: FunctionRef;
    readonly save: FunctionRef;
    readonly sources: FunctionRef;
    readonly summaries: FunctionRef;
  };
  readonly designs: {
    readonly commit: FunctionRef;
    readonly create: FunctionRef;
    readonly ensure: FunctionRef;
    readonly getBase: FunctionRef;
    readonly getBaseDesign: FunctionRef;
    readonly listArtDesigns: FunctionRef;
    readonly listDeleted: FunctionRef;
    readonly listDesignedTargets: FunctionRef;
    readonly listTargets: FunctionRef;
    readonly removeTarget: FunctionRef;
    readonly restoreDesigns: FunctionRef;
    readonly videosUsingTarget: FunctionRef;
  };
  readonly feedback: {
    readonly submit: FunctionRef;
  };
  readonly mcp: {
    readonly authorize: FunctionRef;
    readonly designSnapshot: FunctionRef;
    readonly getProject: FunctionRef;
    readonly listProjects: FunctionRef;
    readonly listings: FunctionRef;
    readonly patchListing: FunctionRef;
    readonly restoreListing: FunctionRef;
    readonly updateBrief: FunctionRef;
  };
  readonly pages: {
    readonly ensurePublishingIdentity: FunctionRef;
    readonly list: FunctionRef;
    readonly lockIdentity: FunctionRef;
    readonly markSynced: FunctionRef;
    readonly publish: FunctionRef;
    readonly save: FunctionRef;
    readonly saveReview: FunctionRef;
    readonly setFilePath: FunctionRef;
    readonly setPageVariables: FunctionRef;
    readonly setProjectSlug: FunctionRef;
    readonly unpublish: FunctionRef;
  };
  readonly playListings: {
    readonly applyPull: FunctionRef;
    readonly byProject: FunctionRef;
    readonly resolveConflict: FunctionRef;
    readonly saveDraft: FunctionRef;
  };
  readonly projectWorkspace: {
    readonly addLocale: FunctionRef;
    readonly get: FunctionRef;
    readonly setActiveVersion: FunctionRef;
  };
  readonly projects: {
    readonly abortCreate: FunctionRef;
    readonly bindAsc: FunctionRef;
    readonly bindPlay: FunctionRef;
    readonly coverAsset: FunctionRef;
    readonly create: FunctionRef;
    readonly list: FunctionRef;
    readonly remove: FunctionRef;
    readonly setCoverAsset: FunctionRef;
    readonly setIcon: FunctionRef;
    readonly setLocalFolder: FunctionRef;
    readonly setLogo: FunctionRef;
    readonly setLogoMark: FunctionRef;
    readonly setPlayConsoleLink: FunctionRef;
    readonly setScreenshotLocales: FunctionRef;
    readonly update: FunctionRef;
    readonly updateBrief: FunctionRef;
  };
  readonly publishArtifacts: {
    readonly forRun: FunctionRef;
    readonly register: FunctionRef;
    readonly removeForRun: FunctionRef;
  };
  readonly r2: {
    readonly completeUpload: FunctionRef;
    readonly createUpload: FunctionRef;
    readonly finishMediaUpload: FunctionRef;
    readonly mediaUploadParts: FunctionRef;
    readonly startMediaUpload: FunctionRef;
  };
  readonly shelves: {
    readonly get: FunctionRef;
    readonly save: FunctionRef;
  };
  readonly sites: {
    readonly ensurePreviewToken: FunctionRef;
    readonly get: FunctionRef;
    readonly publish: FunctionRef;
    readonly save: FunctionRef;
    readonly unpublish: FunctionRef;
    readonly videos: FunctionRef;
  };
  readonly splash: {
    readonly get: FunctionRef;
    readonly markInstalled: FunctionRef;
    readonly save: FunctionRef;
  };
  readonly storeListings: {
    readonly applyPull: FunctionRef;
    readonly byProject: FunctionRef;
    readonly resolveConflict: FunctionRef;
    readonly saveDraft: FunctionRef;
  };
  readonly syncRuns: {
    readonly create: FunctionRef;
    readonly history: FunctionRef;
    readonly latest: FunctionRef;
    readonly update: FunctionRef;
  };
  readonly threeScenes: {
    readonly archive: FunctionRef;
    readonly create: FunctionRef;
    readonly deleteArchived: FunctionRef;
    readonly duplicate: FunctionRef;
    readonly get: FunctionRef;
    readonly importLegacy: FunctionRef;
    readonly list: FunctionRef;
    readonly registerRender: FunctionRef;
    readonly restore: FunctionRef;
    readonly update: FunctionRef;
  };
  readonly users: {
    readonly me: FunctionRef;
    readonly myWorkspace: FunctionRef;
    readonly setHeardFrom: FunctionRef;
  };
}
