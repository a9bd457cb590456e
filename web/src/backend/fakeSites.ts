import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";

interface SiteRow {
  revision: number;
  settings: Record<string, unknown>;
  locales: Map<string, Record<string, unknown>>;
  previewToken?: string;
  published: boolean;
  publishedRevision: number | null;
  publishedContent: {
    settings: Record<string, unknown>;
    locales: Record<string, unknown>[];
  } | null;
}

interface Identity {
  slug: string | null;
  publicHost: string | null;
  pendingPublicHost: string | null;
}

interface PageRow {
  kind: string;
  title: string;
  markdown: string;
  revision: number;
  questionnaire?: unknown;
  review?: unknown;
  published: boolean;
  publishedTitle?: string;
  publishedRevision?: number;
  filePath?: string;
  syncedHash?: string;
}

const PAGE_KINDS = ["privacy", "terms", "support"];

const SLUG = /^[a-z0-9](?:[a-z0-9-]{2,30})[a-z0-9]$/;
const RESERVED = new Set(["admin", "www", "api", "preview", "talvoy"]);

/**
 * The hosted website's functions over in-memory rows: one site per project with a revision,
 * its language drafts, preview token and publication, and the project's page address.
 */
export function siteHandlers(): FakeHandlers {
  const sites = new Map<string, SiteRow>();
  const variables = new Map<string, unknown[]>();
  const pages = new Map<string, Map<string, PageRow>>();
  const pagesOf = (projectId: string) => {
    let found = pages.get(projectId);
    if (!found) {
      found = new Map();
      pages.set(projectId, found);
    }
    return found;
  };
  const existingPage = (args: Args) => {
    const row = pagesOf(key(args)).get(String(args.kind));
    if (!row) throw new Error("Page not found");
    return row;
  };
  const identities = new Map<string, Identity>();
  let tokens = 0;
  const key = (args: Args) => String(args.projectId);
  const identity = (projectId: string): Identity => {
    let found = identities.get(projectId);
    if (!found) {
      found = { slug: null, publicHost: null, pendingPublicHost: null };
      identities.set(projectId, found);
    }
    return found;
  };
  const localeList = (row: SiteRow) => [...row.locales.values()];

  return {
    actions: {
      // Stands in for the AI site writer: a hero, features and questions about the project.
      "ai/siteCopy:generateSite": (args) => {
        const name = String(args.projectName ?? "The app");
        return {
          sections: [
            {
              type: "hero",
              layout: "split",
              stores: true,
              heading: `${name}, made simple`,
              body: `Everything ${name} does, in one place.`,
              imageAssetIds: (
                (args.imageAssetIds as string[] | undefined) ?? []
              ).slice(0, 2),
            },
            {
              type: "features",
              layout: "rows",
              heading: "Why people like it",
              items: [
                { title: "Fast", text: "Opens in a moment." },
                { title: "Private", text: "Your data stays yours." },
                { title: "Simple", text: "Nothing to learn." },
              ],
            },
            {
              type: "faq",
              heading: "Questions",
              items: [{ title: "Is it free?", text: "Yes, to start." }],
            },
          ],
          meta: {
            title: `${name}: made simple`,
            description: `Everything ${name} does, in one place.`,
          },
          look: {
            accent:
              typeof args.logoColor === "string" ? args.logoColor : "#2563eb",
            font: "friendly",
          },
        };
      },
      // Stands in for the AI reviewer: a page without a contact address needs changes.
      "ai/policyPages:reviewPage": (args) => {
        const markdown = String(args.markdown ?? "");
        return /@|mailto:/.test(markdown)
          ? {
              verdict: "ready",
              summary: "The page covers what review expects.",
              findings: [],
            }
          : {
              verdict: "needs_changes",
              summary: "The page has no way to reach you.",
              findings: [
                {
                  severity: "critical",
                  section: "Contact",
                  message: "No contact e-mail.",
                  suggestion: "Add [YOUR CONTACT EMAIL].",
                },
              ],
            };
      },
      // Stands in for the AI writer: a short page of the kind with the usual blanks.
      "ai/policyPages:generatePage": (args) => {
        const titles: Record<string, string> = {
          privacy: "Privacy Policy",
          terms: "Terms of Service",
          support: "Support",
        };
        const kind = String(args.kind);
        const title = titles[kind] ?? "Page";
        return {
          kind,
          title,
          markdown: `# ${title}\n\n_Last updated: [EFFECTIVE DATE]_\n\n${String(args.projectName)} is run by [YOUR COMPANY LEGAL NAME]. Write to [YOUR CONTACT EMAIL].\n`,
        };
      },
      // Stands in for the AI: every language gets the source texts marked with its code.
      "ai/siteCopy:translateSiteCopy": (args) => {
        const mark = (locale: string, text: unknown) =>
          typeof text === "string" && text ? `[${locale}] ${text}` : text;
        const texts = (args.texts ?? {}) as Record<
          string,
          Record<string, unknown>
        >;
        const meta = (args.meta ?? {}) as Record<string, unknown>;
        return {
          results: (args.targetLocales as string[]).map((locale) => ({
            locale,
            texts: Object.fromEntries(
              Object.entries(texts).map(([id, t]) => [
                id,
                {
                  ...t,
                  heading: mark(locale, t.heading),
                  body: mark(locale, t.body),
                },
              ]),
            ),
            meta: {
              title: mark(locale, meta.title) ?? "",
              description: mark(locale, meta.description) ?? "",
            },
          })),
          failed: [],
        };
      },
    },
    queries: {
      "sites:get": (args) => {
        const row = sites.get(key(args));
        return {
          site: row
            ? {
                revision: row.revision,
                ...row.settings,
                previewToken: row.previewToken,
                published: row.published,
                publishedRevision: row.publishedRevision,
              }
            : null,
          locales: row ? localeList(row) : [],
          defaults: {},
          publishedContent: row?.publishedContent ?? null,
        };
      },
      "sites:videos": () => [],
      "pages:list": (args) => ({
        ...identity(key(args)),
        pages: PAGE_KINDS.flatMap((kind) => {
          const row = pagesOf(key(args)).get(kind);
          return row ? [{ ...row }] : [];
        }),
        variables: variables.get(key(args)) ?? [],
      }),
    },
    mutations: {
      "sites:save": (args) => {
        const projectId = key(args);
        const row = sites.get(projectId);
        const stored = row?.revision ?? 0;
        if (stored !== args.expectedRevision) {
          throw new Error(
            `REVISION_CONFLICT: the site is at revision ${stored}`,
          );
        }
        const next: SiteRow = row ?? {
          revision: 0,
          settings: {},
          locales: new Map(),
          published: false,
          publishedRevision: null,
          publishedContent: null,
        };
        if (args.settings)
          next.settings = args.settings as Record<string, unknown>;
        for (const draft of (args.locales as
          Record<string, unknown>[] | undefined) ?? []) {
          next.locales.set(String(draft.locale), draft);
        }
        next.revision += 1;
        sites.set(projectId, next);
        return { revision: next.revision };
      },
      "sites:ensurePreviewToken": (args) => {
        const row = sites.get(key(args));
        if (row && !row.previewToken) row.previewToken = `preview-${++tokens}`;
        return null;
      },
      "sites:publish": (args) => {
        const projectId = key(args);
        const row = sites.get(projectId);
        if (!row) throw new Error("Site not found");
        const id = identity(projectId);
        if (!id.publicHost && !id.pendingPublicHost)
          throw new Error("PUBLISH_IDENTITY_MISSING");
        if (row.revision !== args.expectedRevision) {
          throw new Error(
            `REVISION_CONFLICT: the site is at revision ${row.revision}`,
          );
        }
        if (id.pendingPublicHost) {
          id.publicHost = id.pendingPublicHost;
          id.pendingPublicHost = null;
        }
        row.published = true;
        row.publishedRevision = row.revision;
        row.publishedContent = structuredClone({
          settings: row.settings,
          locales: localeList(row),
        });
        return null;
      },
      "sites:unpublish": (args) => {
        const row = sites.get(key(args));
        if (row) row.published = false;
        return null;
      },
      "pages:save": (args) => {
        const kind = String(args.kind);
        if (!PAGE_KINDS.includes(kind)) throw new Error("Unknown page kind");
        const list = pagesOf(key(args));
        const row = list.get(kind);
        const stored = row?.revision ?? 0;
        if (stored !== args.expectedRevision)
          throw new Error(
            `REVISION_CONFLICT: the page is at revision ${stored}`,
          );
        const next: PageRow = {
          ...(row ?? { kind, published: false }),
          title: String(args.title ?? ""),
          markdown: String(args.markdown ?? ""),
          revision: stored + 1,
        };
        if (args.questionnaire !== undefined)
          next.questionnaire = args.questionnaire;
        if (typeof args.syncedHash === "string")
          next.syncedHash = args.syncedHash;
        list.set(kind, next);
        return { revision: next.revision };
      },
      "pages:publish": (args) => {
        const row = existingPage(args);
        const id = identity(key(args));
        if (!id.publicHost && !id.pendingPublicHost)
          throw new Error("PUBLISH_IDENTITY_MISSING");
        if (row.revision !== args.expectedRevision)
          throw new Error(
            `REVISION_CONFLICT: the page is at revision ${row.revision}`,
          );
        row.published = true;
        row.publishedRevision = row.revision;
        row.publishedTitle = row.title;
        return null;
      },
      "pages:unpublish": (args) => {
        existingPage(args).published = false;
        return null;
      },
      "pages:setFilePath": (args) => {
        const kind = String(args.kind);
        if (!PAGE_KINDS.includes(kind)) throw new Error("Unknown page kind");
        const list = pagesOf(key(args));
        const row = list.get(kind) ?? {
          kind,
          title: "",
          markdown: "",
          revision: 0,
          published: false,
        };
        const path = String(args.filePath ?? "");
        if (path) row.filePath = path;
        else delete row.filePath;
        list.set(kind, row);
        return null;
      },
      "pages:markSynced": (args) => {
        existingPage(args).syncedHash = String(args.hash);
        return null;
      },
      "pages:saveReview": (args) => {
        const row = existingPage(args);
        if (row.revision !== args.expectedRevision)
          throw new Error(
            `REVISION_CONFLICT: the page is at revision ${row.revision}`,
          );
        row.review = {
          ...(args.review as object),
          reviewedRevision: row.revision,
        };
        return null;
      },
      "pages:setProjectSlug": (args) => {
        const projectId = key(args);
        const slug = String(args.slug);
        if (!SLUG.test(slug) || slug.includes("--") || RESERVED.has(slug))
          throw new Error("INVALID");
        for (const [other, id] of identities) {
          if (
            other !== projectId &&
            (id.slug === slug || id.publicHost === slug)
          )
            throw new Error("TAKEN");
        }
        const id = identity(projectId);
        id.slug = slug;
        if (id.publicHost === null) id.publicHost = slug;
        else if (id.publicHost !== slug) id.pendingPublicHost = slug;
        else id.pendingPublicHost = null;
        return null;
      },
      "pages:setPageVariables": (args) => {
        variables.set(
          key(args),
          (args.variables as unknown[] | undefined) ?? [],
        );
        return null;
      },
      "pages:ensurePublishingIdentity": (args) => {
        const id = identity(key(args));
        if (!id.publicHost)
          id.publicHost = `app-${
            key(args)
              .replace(/[^a-z0-9]/g, "")
              .slice(-8) || "site"
          }`;
        return null;
      },
    },
  };
}
