import { APP_VERSION } from "./updates";

/** Builds that talk to a deployment other than production carry the channel label "DEV". */
export const isProductionBuild: boolean = import.meta.env.VITE_TALVOY_CHANNEL === "production";
export const versionLabel = APP_VERSION;
export const feedbackVersion = isProductionBuild ? APP_VERSION : `${APP_VERSION} DEV`;
