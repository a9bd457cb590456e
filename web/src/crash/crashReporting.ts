import * as Sentry from "@sentry/browser";
import type { Breadcrumb, BrowserOptions, ErrorEvent } from "@sentry/browser";
import { deploymentUrl } from "../backend/deployment";
import { uiStore, type UiStore } from "../store/uiStore";
import type { StoreApi } from "zustand";
import { BOUNDARY_ERROR_EVENT, connectCrashReporter } from "./crashReports";
import { scrubPaths } from "./scrubPaths";

export { scrubPaths } from "./scrubPaths";
export { BOUNDARY_ERROR_EVENT, SUPPORT_EMAIL } from "./crashReports";

/** The crash-report service's address; a build setting (VITE_TALVOY_CRASH_DSN), empty switches reporting off. */
const DSN: string =
  import.meta.env.VITE_TALVOY_CRASH_DSN ?? "https://0a1b2c3d4e5f60718293a4b5c6d7e8f9@o4508153916.ingest.sentry.io/4508153917";
/** Name of the hosted backend's production deployment; a build setting (VITE_TALVOY_PRODUCTION_DEPLOYMENT). */
const PRODUCTION_DEPLOYMENT: string = import.meta.env.VITE_TALVOY_PRODUCTION_DEPLOYMENT || "talvoy-app";

export const CRASH_RELEASE = "talvoy-desktop@0.4.0";

export function crashEnvironment(backendUrl: string, productionDeployment: string): "production" | "development" {
  return productionDeployment !== "" && backendUrl.includes(productionDeployment) ? "production" : "development";
}

/** Drops the query of a breadcrumb's address. */
export function trimBreadcrumb(breadcrumb: Breadcrumb): Breadcrumb {
  const url = breadcrumb.data?.url;
  if (typeof url !== "string" || !url.includes("?")) return breadcrumb;
  return { ...breadcrumb, data: { ...breadcrumb.data, url: url.slice(0, url.indexOf("?")) } };
}

export interface CrashSettings {
  dsn: string;
  backendUrl: string;
  productionDeployment: string;
  /** How reports travel; the library's own when absent. */
  transport?: BrowserOptions["transport"];
}

/** A page driven by automation (WebDriver, the browser tests) is a test run: it reports nothing. */
export function driven(): boolean {
  return typeof navigator !== "undefined" && navigator.webdriver === true;
}

const buildSettings: CrashSettings = {
  dsn: driven() ? "" : DSN,
  backendUrl: deploymentUrl,
  productionDeployment: PRODUCTION_DEPLOYMENT,
};

/** The web client's options; nothing when the DSN is empty. */
export function crashReportingOptions(settings: CrashSettings = buildSettings): BrowserOptions | null {
  const dsn = settings.dsn.trim();
  if (dsn === "") return null;
  return {
    dsn,
    release: CRASH_RELEASE,
    environment: crashEnvironment(settings.backendUrl, settings.productionDeployment),
    // No personal data the library would add by itself: IP address, cookies, headers, queries.
    dataCollection: { userInfo: false, cookies: false, httpHeaders: false, urlQueryParams: false },
    integrations: [Sentry.linkedErrorsIntegration({ limit: 5 })],
    beforeBreadcrumb: (breadcrumb) => trimBreadcrumb(breadcrumb),
    beforeSend: (event: ErrorEvent) => scrubPaths(event),
    ...(settings.transport ? { transport: settings.transport } : {}),
  };
}

function reportUser(id: string | null | undefined): void {
  Sentry.setUser(id ? { id } : null);
}

let stop: (() => void) | null = null;

/**
 * Starts crash reporting once (the entry does it after the first paint, see ./crashReports): the
 * client with the options above, the report's user following the signed-in user, and the errors
 * that boundaries elsewhere announce on the window. Returns what stops following the user and the window (tests).
 */
export function startCrashReporting(store: StoreApi<UiStore> = uiStore, settings: CrashSettings = buildSettings): () => void {
  if (stop) return stop;
  const options = crashReportingOptions(settings);
  if (!options) return () => {};
  Sentry.init(options);
  reportUser(store.getState().user?.id);
  const unsubscribe = store.subscribe((state, previous) => {
    if (state.user?.id !== previous.user?.id) reportUser(state.user?.id);
  });
  const onBoundaryError = (event: Event) => {
    const detail = (event as CustomEvent<{ error?: unknown; boundary?: string }>).detail;
    reportCrash(detail?.error, detail?.boundary);
  };
  window.addEventListener(BOUNDARY_ERROR_EVENT, onBoundaryError);
  connectCrashReporter(reportCrash);
  stop = () => {
    connectCrashReporter(null);
    unsubscribe();
    window.removeEventListener(BOUNDARY_ERROR_EVENT, onBoundaryError);
    stop = null;
  };
  return stop;
}

/** The name the entry module calls; the same as startCrashReporting. */
export const initCrashReporting = startCrashReporting;

/** Reports an error as an exception, tagged with the boundary that caught it. */
export function reportCrash(error: unknown, boundary?: string): void {
  Sentry.captureException(error, boundary ? { tags: { boundary } } : undefined);
}
