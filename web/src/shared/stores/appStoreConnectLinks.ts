/** The address App Store Connect's app pages live under; the app id follows it. */
export const APP_STORE_CONNECT_APPS_URL = "https://appstoreconnect.apple.com/apps/";

export interface AppStoreConnectLinks {
  version: string;
  testFlight: string;
  /** A build's TestFlight page; the TestFlight page for an identifier that cannot be one. */
  build(buildId: string | undefined | null): string;
  reviewSubmissions: string;
  privacy: string;
  appInfo: string;
  pricing: string;
  listing: string;
}

/** The App Store Connect web pages of an app; null unless the app id is 1 to 30 digits. */
export function appStoreConnectLinks(appId: string | undefined | null, base: string = APP_STORE_CONNECT_APPS_URL): AppStoreConnectLinks | null {
  const id = (appId ?? "").trim();
  if (!/^\d{1,30}$/.test(id)) return null;
  const root = `${base}${id}`;
  const testFlight = `${root}/testflight/ios`;
  return {
    version: `${root}/distribution/ios/version/inflight`,
    testFlight,
    build: (buildId) => (buildId && /^[A-Za-z0-9_-]{1,255}$/.test(buildId) ? `${testFlight}/${buildId}` : testFlight),
    reviewSubmissions: `${root}/distribution/reviewsubmissions`,
    privacy: `${root}/distribution/privacy`,
    appInfo: `${root}/distribution/info`,
    pricing: `${root}/distribution/pricing`,
    listing: `${root}/appstore`,
  };
}
