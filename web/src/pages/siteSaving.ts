// Continuous saving of the website: the settings go along when changed and valid, each language
// whose draft changed goes along whole, every save names the revision it builds on.
import {
  emptyDraft,
  savedSiteSettings,
  validateSiteSettings,
  type SiteLocaleDraft,
  type SiteSettings,
} from "../shared/website/websiteModel";

export const SITE_SAVE_DELAY_MS = 700;
export const SITE_CONFLICT_WARNING =
  "The website changed elsewhere. Reload the app before editing further.";

/** A draft as the editor keeps it: without its own `locale` key. */
export type DraftBody = Omit<SiteLocaleDraft, "locale">;

export interface SiteState {
  settings: SiteSettings;
  drafts: Readonly<Record<string, DraftBody>>;
}

export interface SiteSaveRequest {
  expectedRevision: number;
  settings?: SiteSettings;
  locales?: SiteLocaleDraft[];
}

export interface SiteSaverOptions {
  /** Reads the editor's state at the moment a save starts. */
  state: () => SiteState;
  /** Sends the save; answers the new revision. */
  send: (request: SiteSaveRequest) => Promise<number>;
  onRevision?: (revision: number) => void;
  onConflict?: () => void;
  onError?: (error: unknown) => void;
  /** Told whenever the unsaved or saving state may have changed. */
  onChange?: () => void;
}

export function isRevisionConflict(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return text.includes("REVISION_CONFLICT");
}

function draftOf(locale: string, body: DraftBody | undefined): SiteLocaleDraft {
  return body ? { ...body, locale } : emptyDraft(locale);
}

export class SiteSaver {
  revision = 0;
  settingsChanged = false;
  readonly unsavedLocales = new Set<string>();
  saving = false;
  /** Set by a revision conflict: nothing is saved any more until the view is loaded anew. */
  blocked = false;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly options: SiteSaverOptions) {}

  /** Takes a loaded revision; unsaved marks stay. */
  setRevision(revision: number): void {
    this.revision = revision;
  }

  markSettings(): void {
    this.settingsChanged = true;
    this.bump();
  }

  markLocales(locales: Iterable<string>): void {
    for (const locale of locales) this.unsavedLocales.add(locale);
    this.bump();
  }

  /** Restarts the save timer. */
  bump(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.save(), SITE_SAVE_DELAY_MS);
    this.options.onChange?.();
  }

  /** Work that would be lost if the view closed now. */
  hasUnsavedWork(): boolean {
    const settingsPending =
      this.settingsChanged &&
      Object.keys(validateSiteSettings(this.options.state().settings))
        .length === 0;
    return settingsPending || this.unsavedLocales.size > 0 || this.saving;
  }

  dispose(): void {
    clearTimeout(this.timer);
  }

  /** Saves at once what is unsaved; nothing when a save runs or nothing can go. */
  async save(): Promise<void> {
    clearTimeout(this.timer);
    if (this.saving || this.blocked) return;
    const { settings, drafts } = this.options.state();
    const sendSettings =
      this.settingsChanged &&
      Object.keys(validateSiteSettings(settings)).length === 0;
    const locales = [...this.unsavedLocales];
    if (!sendSettings && locales.length === 0) return;

    const request: SiteSaveRequest = { expectedRevision: this.revision };
    if (sendSettings) request.settings = savedSiteSettings(settings);
    if (locales.length > 0)
      request.locales = locales.map((l) => draftOf(l, drafts[l]));
    this.unsavedLocales.clear();
    if (sendSettings) this.settingsChanged = false;
    this.saving = true;
    this.options.onChange?.();
    try {
      this.revision = await this.options.send(request);
      this.options.onRevision?.(this.revision);
    } catch (error) {
      for (const locale of locales) this.unsavedLocales.add(locale);
      if (sendSettings) this.settingsChanged = true;
      if (isRevisionConflict(error)) {
        this.blocked = true;
        this.options.onConflict?.();
      } else this.options.onError?.(error);
    } finally {
      this.saving = false;
    }
    this.bump();
  }
}
