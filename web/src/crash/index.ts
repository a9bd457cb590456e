export {
  startCrashReporting,
  initCrashReporting,
  reportCrash,
  scrubPaths,
  crashReportingOptions,
  BOUNDARY_ERROR_EVENT,
} from "./crashReporting";
export { CrashScreenBoundary, CrashScreen } from "./CrashScreen";
