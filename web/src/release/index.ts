// The Builds section and the pieces both store panels share.
export { ReleasePage } from "./ReleasePage";
export { AppleReleasePanel, type ReleasePanelProps } from "./AppleReleasePanel";
export { BuildUploadDialog, type BuildUploadDialogProps, type ReleaseStore } from "./BuildUploadDialog";
export { ReleaseField, ReleaseHeaderActions, ReleaseIssueList, ReleaseLayout, ReleaseSkeleton, LocalBuildRow, useNow, type HeaderMenuEntry } from "./pieces";
export { useReleaseStatus, clearReleaseStatusCache, type ReleaseStatusOptions, type ReleaseStatusState } from "./useReleaseStatus";
export { useStoreCredential, type CredentialKind } from "../shared/stores/useStoreCredential";
export { useLocalBuilds } from "./useLocalBuilds";
export { useOpenStores } from "./useOpenStores";
export { relativeTime } from "./relativeTime";
export { recordAction, createSyncRun, updateSyncRun, markSyncRun, type SyncRunKind, type SyncProvider, type RunRecord } from "../shared/sync/syncRuns";
export type { IssueDescription, IssueFix } from "./describeAppleIssue";
export * from "./releaseState";
