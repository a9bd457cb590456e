import { describe, expect, it } from "vitest";
import { createFakeBackend } from "./fakeBackend";
import { siteHandlers } from "./fakeSites";

function backend() {
  const handlers = siteHandlers();
  return createFakeBackend({
    queries: handlers.queries,
    mutations: handlers.mutations,
  });
}

describe("the in-memory website", () => {
  it("saves with revisions, refuses stale ones and publishes only with an address", async () => {
    const b = backend();
    const settings = { theme: {}, sections: [], links: {}, appLinks: {} };
    expect(
      await b.mutation("sites:save", {
        projectId: "p",
        expectedRevision: 0,
        settings,
      }),
    ).toEqual({ revision: 1 });
    await expect(
      b.mutation("sites:save", {
        projectId: "p",
        expectedRevision: 0,
        locales: [],
      }),
    ).rejects.toThrow("REVISION_CONFLICT");
    await b.mutation("sites:save", {
      projectId: "p",
      expectedRevision: 1,
      locales: [{ locale: "en", texts: {} }],
    });
    await expect(
      b.mutation("sites:publish", { projectId: "p", expectedRevision: 2 }),
    ).rejects.toThrow("PUBLISH_IDENTITY_MISSING");
    await b.mutation("pages:setProjectSlug", {
      projectId: "p",
      slug: "my-app",
    });
    await b.mutation("sites:publish", { projectId: "p", expectedRevision: 2 });
    await b.mutation("sites:ensurePreviewToken", { projectId: "p" });
    const got = (await b.query("sites:get", { projectId: "p" })) as {
      site: {
        revision: number;
        published: boolean;
        publishedRevision: number;
        previewToken: string;
      };
      locales: unknown[];
    };
    expect(got.site).toMatchObject({
      revision: 2,
      published: true,
      publishedRevision: 2,
    });
    expect(got.site.previewToken).toBeTruthy();
    expect(got.locales).toEqual([{ locale: "en", texts: {} }]);
  });

  it("keeps a renamed address pending until the next publication and refuses taken or invalid names", async () => {
    const b = backend();
    await b.mutation("pages:setProjectSlug", {
      projectId: "p",
      slug: "first-name",
    });
    await b.mutation("pages:setProjectSlug", {
      projectId: "p",
      slug: "second-name",
    });
    expect(await b.query("pages:list", { projectId: "p" })).toMatchObject({
      slug: "second-name",
      publicHost: "first-name",
      pendingPublicHost: "second-name",
    });
    await expect(
      b.mutation("pages:setProjectSlug", {
        projectId: "q",
        slug: "first-name",
      }),
    ).rejects.toThrow("TAKEN");
    await expect(
      b.mutation("pages:setProjectSlug", { projectId: "q", slug: "Ab" }),
    ).rejects.toThrow("INVALID");
  });
});
