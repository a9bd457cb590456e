// Addresses of pages in the stores' web consoles. Every address is built from identifiers that
// passed a strict form, so nothing pasted or pulled can steer a link elsewhere.

export const ASC_CONSOLE_ORIGIN = "https://appstoreconnect.apple.com";
export const PLAY_CONSOLE_HOST = "play.google.com";
const PLAY_CONSOLE = `https://${PLAY_CONSOLE_HOST}/console`;

export interface AscConsoleLinks {
  listing: string;
  version: string;
  testFlight: string;
  build(buildId?: string): string;
  review: string;
  privacy: string;
  appInformation: string;
  pricing: string;
}

const DIGITS_1_30 = /^\d{1,30}$/;
const BUILD_ID = /^[A-Za-z0-9_-]{1,255}$/;

/** A page of App Store Connect about an app, at the path `page` makes of its id; null unless the id is 1 to 30 digits. */
export function ascAppPage(appId: string | null | undefined, page: (id: string) => string): string | null {
  return appId && DIGITS_1_30.test(appId) ? `${ASC_CONSOLE_ORIGIN}${page(appId)}` : null;
}

/** Pages of App Store Connect for an app, or null when the app id is not 1 to 30 digits. */
export function ascConsoleLinks(appId: string | null | undefined): AscConsoleLinks | null {
  if (!appId || !DIGITS_1_30.test(appId)) return null;
  const base = `${ASC_CONSOLE_ORIGIN}/apps/${appId}`;
  const testFlight = `${base}/testflight/ios`;
  return {
    listing: `${base}/appstore`,
    version: `${base}/distribution/ios/version/inflight`,
    testFlight,
    build: (buildId) => (buildId && BUILD_ID.test(buildId) ? `${testFlight}/${buildId}` : testFlight),
    review: `${base}/distribution/reviewsubmissions`,
    privacy: `${base}/distribution/privacy`,
    appInformation: `${base}/distribution/info`,
    pricing: `${base}/distribution/pricing`,
  };
}

export interface PlayConsoleLinks {
  /** True when both ids are known and every link leads to the app's own page. */
  exact: boolean;
  dashboard: string;
  releases: string;
  publishing: string;
  bundles: string;
  users: string;
  track(name: string): string;
}

const PACKAGE_NAME = /^[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+$/;

/** Pages of the Play Console for an app, or null when the package name is not a package name. */
export function playConsoleLinks(
  packageName: string | null | undefined,
  developerId?: string | null,
  appId?: string | null,
): PlayConsoleLinks | null {
  if (!packageName || !PACKAGE_NAME.test(packageName)) return null;
  const developer = developerId && DIGITS_1_30.test(developerId) ? developerId : null;
  const app = developer && appId && DIGITS_1_30.test(appId) ? appId : null;
  if (developer && app) {
    const base = `${PLAY_CONSOLE}/developers/${developer}/app/${app}`;
    const releases = `${base}/releases/overview`;
    const tracks: Record<string, string> = {
      production: `${base}/tracks/production`,
      beta: `${base}/tracks/open-testing`,
      alpha: `${base}/closed-testing`,
      internal: `${base}/tracks/internal-testing`,
    };
    return {
      exact: true,
      dashboard: `${base}/app-dashboard`,
      releases,
      publishing: `${base}/publishing`,
      bundles: `${base}/bundle-explorer-selector`,
      users: `${PLAY_CONSOLE}/developers/${developer}/users-and-permissions`,
      track: (name) => (Object.hasOwn(tracks, name) ? tracks[name]! : releases),
    };
  }
  const all = developer ? `${PLAY_CONSOLE}/developers/${developer}/app-list` : PLAY_CONSOLE;
  return {
    exact: false,
    dashboard: all,
    releases: all,
    publishing: all,
    bundles: all,
    users: developer ? `${PLAY_CONSOLE}/developers/${developer}/users-and-permissions` : PLAY_CONSOLE,
    track: () => all,
  };
}

const CONSOLE_PATH = /^\/console(?:\/u\/\d+)?\/developers\/(\d{1,30})(?:\/app\/(\d{1,30}))?(?:\/.*)?$/;

/** The developer id and, when present, the app id of a pasted Play Console address. */
export function parsePlayConsoleAddress(text: string): { developerId: string; appId?: string } | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.protocol !== "https:" || url.hostname !== PLAY_CONSOLE_HOST || url.port !== "") return null;
  const match = CONSOLE_PATH.exec(url.pathname);
  if (!match) return null;
  return match[2] ? { developerId: match[1]!, appId: match[2] } : { developerId: match[1]! };
}
