/**
 * The product's Convex deployment: a build setting (VITE_TALVOY_CONVEX_URL). The native sign-in
 * commands receive the same address, so the session they keep belongs to this deployment.
 */
export const deploymentUrl: string = import.meta.env.VITE_TALVOY_CONVEX_URL || "https://talvoy-app.convex.cloud";

export const authConfig = { deploymentUrl } as const;
