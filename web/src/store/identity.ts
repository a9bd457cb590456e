/** The product's web domain; a build setting (VITE_TALVOY_DOMAIN). */
const domain: string = import.meta.env.VITE_TALVOY_DOMAIN || "talvoy.app";
const scheme = "talvoy";

export const AppIdentity = {
  name: "Talvoy",
  identifier: "com.brenvaltiko.talvoy",
  scheme,
  domain,
  slug: scheme,
  siteUrl: `https://${domain}`,
  authCallbackUrl: `${scheme}://auth/callback`,
} as const;

/** Local-storage keys and window-wide event names: "talvoy:" and the name. */
export function appKey(name: string): string {
  return `${AppIdentity.slug}:${name}`;
}

/** Address of a page of an app's hosted website: each app's site has its own name under the domain. */
export function hostedPageUrl(host: string, path: string): string {
  return `https://${host}.${AppIdentity.domain}/${path}`;
}
