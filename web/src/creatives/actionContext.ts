import type { SelectedPage } from "./assetLibraryModel";

/** Runs one of the view's actions: one at a time, its failure shown as the error line. */
export type RunAction = (action: () => Promise<void>) => Promise<void>;

/** What the creatives view's action groups share: the key, the runner, the notice and reading Apple again. */
export interface ActionContext {
  credential: string;
  run: RunAction;
  setNotice: (notice: string | null) => void;
  /** Reads the library, pages and tests again; the page passed stays open. */
  refresh: (credentialId: string, keepPage: SelectedPage | null) => Promise<void>;
  /** The open page as of the last render, for a refresh that keeps it. */
  pageRef: { readonly current: SelectedPage | null };
}
