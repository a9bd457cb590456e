import { describe, expect, it } from "vitest";
import type { Frame, Page } from "playwright-core";
import { startBrowser } from "./browser";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1280, height: 800 });

// The preview page of the page service: records what it receives, says it is ready, and sends
// the select messages a test asks for.
const PREVIEW_PAGE = `<!doctype html><html><body><script>
  window.received = [];
  addEventListener("message", (e) => window.received.push({ origin: e.origin, data: e.data }));
  window.send = (data) => parent.postMessage(data, "*");
  parent.postMessage({ type: "talvoy-site-preview-ready" }, "*");
</script></body></html>`;

// Other windows: each sends a well-formed select as soon as it loads.
const INTRUDER_PAGE = `<!doctype html><html><body><script>
  window.received = [];
  addEventListener("message", (e) => window.received.push({ origin: e.origin, data: e.data }));
  parent.postMessage({ type: "talvoy-site-select", token: "tok", sectionId: "hero", field: "heading" }, "*");
</script></body></html>`;

async function open(query = ""): Promise<{ page: Page; preview: () => Frame }> {
  const page = await session.newPage();
  await page.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => {
      const url = new URL(route.request().url());
      if (
        url.pathname.startsWith("/preview/") &&
        url.hostname.startsWith("planner.")
      ) {
        return route.fulfill({ contentType: "text/html", body: PREVIEW_PAGE });
      }
      if (
        url.hostname === "foreign.example" ||
        url.pathname === "/second" ||
        url.pathname === "/elsewhere"
      ) {
        return route.fulfill({ contentType: "text/html", body: INTRUDER_PAGE });
      }
      return route.fulfill({ status: 204, body: "" });
    },
  );
  await page.goto(`${session.address()}/tests/pages/site-preview.html${query}`);
  const preview = () =>
    page.frames().find((f) => f.url().includes("/preview/tok"))!;
  await page.waitForFunction(
    () => document.querySelector("iframe[title='Website preview']") !== null,
  );
  return { page, preview };
}

const received = (frame: Frame) =>
  frame.evaluate(
    () =>
      (
        window as unknown as {
          received: {
            origin: string;
            data: {
              type: string;
              token: string;
              site: { sections: { heading: string }[] };
              editing: boolean;
            };
          }[];
        }
      ).received,
  );

describe("website preview messages", () => {
  it("sends the draft only to the preview's origin and takes selects only from its frame", async () => {
    const { page, preview } = await open("?extra=1");
    await expect
      .poll(async () => (await received(preview())).length, { timeout: scaled(15_000) })
      .toBeGreaterThan(0);
    const first = (await received(preview()))[0]!;
    expect(first.origin).toBe(new URL(page.url()).origin);
    expect(first.data).toMatchObject({
      type: "talvoy-site-draft",
      token: "tok",
      editing: true,
    });
    expect(first.data.site.sections[0]!.heading).toBe("Plan your day");

    // Both intruders sent a select on load: another window of the right origin and a foreign one.
    for (const part of ["/second", "foreign.example"]) {
      await expect
        .poll(() => page.frames().some((f) => f.url().includes(part)), {
          timeout: scaled(15_000),
        })
        .toBe(true);
      await page
        .frames()
        .find((f) => f.url().includes(part))!
        .waitForLoadState();
    }

    const send = (data: Record<string, unknown>) =>
      preview().evaluate(
        (d) => (window as unknown as { send: (x: unknown) => void }).send(d),
        data,
      );
    const base = {
      type: "talvoy-site-select",
      token: "tok",
      sectionId: "hero",
      field: "items",
    };
    await send({ ...base, token: "old" });
    await send({ ...base, field: "title" });
    await send({ ...base, index: -1 });
    await send({ ...base, index: 1.5 });
    await send({ ...base, index: "2" });
    await send({ ...base, index: 2, locale: "de" });
    await expect.poll(() => page.evaluate(() => window.selects.length)).toBe(4);
    expect(await page.evaluate(() => window.selects)).toEqual([
      { sectionId: "hero", field: "items" },
      { sectionId: "hero", field: "items" },
      { sectionId: "hero", field: "items" },
      { sectionId: "hero", field: "items", index: 2, locale: "de" },
    ]);

    await page
      .getByLabel("Click anything in the preview to edit it.")
      .uncheck();
    await send({ ...base });
    await expect
      .poll(async () =>
        (await received(preview())).some((m) => m.data.editing === false),
      )
      .toBe(true);
    expect(await page.evaluate(() => window.selects.length)).toBe(4);
    await page.close();
  });

  it("sends nothing to a frame that went to a foreign origin", async () => {
    const { page, preview } = await open();
    await expect
      .poll(async () => (await received(preview())).length, { timeout: scaled(15_000) })
      .toBeGreaterThan(0);
    await preview().evaluate(() => {
      location.href = "https://foreign.example/elsewhere";
    });
    const onForeign = () =>
      page.frames().find((f) => f.url().startsWith("https://foreign.example/"));
    await expect
      .poll(() => Boolean(onForeign()), { timeout: scaled(15_000) })
      .toBe(true);
    const foreign = onForeign()!;
    await foreign.waitForLoadState();
    await page.evaluate(() => window.setHeading("Changed"));
    await page.evaluate(
      () =>
        new Promise((resolve) =>
          requestAnimationFrame(() => requestAnimationFrame(resolve)),
        ),
    );
    expect(await received(foreign)).toEqual([]);
    await page.close();
  });

  it("shows the overlay when the preview never says it is ready within 15 s", async () => {
    const page = await session.newPage();
    await page.clock.install();
    await page.route(
      (url) => url.hostname !== "127.0.0.1",
      (route) =>
        route.fulfill({
          contentType: "text/html",
          body: "<!doctype html><p>silent</p>",
        }),
    );
    await page.goto(`${session.address()}/tests/pages/site-preview.html`);
    await page.getByTitle("Website preview").waitFor();
    await page.clock.fastForward(14_000);
    expect(await page.getByText("The preview did not load").count()).toBe(0);
    await page.clock.fastForward(1_500);
    await page.getByText("The preview did not load").waitFor();
    await page.close();
  });
});
