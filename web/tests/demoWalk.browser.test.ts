import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { afterAll, describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser, waitForStillPage } from "./browser";
import { openDemoApp, saveAppStoreKey, saveGooglePlayKey } from "./demoApp";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1480, height: 960 });
const folder = mkdtempSync(join(tmpdir(), "talvoy-demo-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** What a section shows when it fell over or never finished loading. */
const BROKEN = /Something went wrong|This is taking longer than usual|Loading connections…/;

/** A section has settled once its reads are in and nothing on the page moves any more. */
async function settle(page: Page) {
  await waitForStillPage(page);
}

describe("the demonstration mode", () => {
  it("opens every section of a sample project and the MCP settings without a section error or a console error", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/`);
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.locator(".fr-grid").getByText("Habit Garden").click();
    const sections = page.getByRole("navigation", { name: "Project sections" });
    await sections.waitFor();
    const content = page.locator("main.fr-content");
    for (const name of await sections.getByRole("button").allTextContents()) {
      await sections.getByRole("button", { name }).click();
      await settle(page);
      await page.screenshot({ path: join(resultsDir, `demo-walk-${name.replace(/\W+/g, "-").toLowerCase()}.png`) });
      expect(await content.innerText(), name).not.toMatch(BROKEN);
      await expectAccessible(page, `the ${name} section in demonstration mode`);
      if (name === "Store Media") {
        // The sample project's targets are the designer's own: it opens on its screenshots.
        await content.getByRole("button", { name: "Add screenshot" }).waitFor();
        await content.getByText("App Store screenshots").first().waitFor();
      }
    }
    // A reload comes back to the project the window was on.
    await page.reload();
    await sections.waitFor();
    expect(await page.getByRole("heading", { name: "Habit Garden" }).count()).toBe(1);

    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "MCP" }).click();
    await page.getByText("Enable MCP").first().waitFor();
    await page.getByText("Ready", { exact: true }).waitFor();
    // The sample assistants: Claude Code connected, Codex set up, and what they did.
    await page.getByText("Connected", { exact: true }).first().waitFor();
    await page.getByText(/^Recent activity \([1-9]\d*\)$/).waitFor();
    expect(await page.getByText("Not set up", { exact: true }).count()).toBe(0);
    await page.screenshot({ path: join(resultsDir, "demo-walk-mcp.png") });
    expect(await page.locator("body").innerText()).not.toMatch(BROKEN);
    await expectAccessible(page, "the MCP settings in demonstration mode");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));

  it("opens every sample project's Store Media on a design and its Stores on the store it uses", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await page.goto(`${session.address()}/`);
    await page.evaluate(() => localStorage.clear());
    // Errors count from the fresh start: the first page's requests may end with the reload.
    await page.reload();
    const errors = collectErrors(page, "failed-requests");
    await page.getByRole("button", { name: "Continue with Google" }).click();
    const projects = page.getByRole("navigation", { name: "Projects" });
    const sections = page.getByRole("navigation", { name: "Project sections" });
    const content = page.locator("main.fr-content");
    const STORES: Record<string, string> = { "Lumen Reader": "Google Play", "Habit Garden": "App Store" };
    for (const name of ["Habit Garden", "Trail Notes", "Pocket Ledger", "Studio Timer", "Lumen Reader"]) {
      await projects.getByRole("button", { name }).click();
      await sections.getByRole("button", { name: "Store Media", exact: true }).click();
      const media = content.getByRole("combobox", { name: "Media type" });
      await media.waitFor();
      await settle(page);
      expect(await media.textContent(), name).not.toContain("Ad videos");
      expect(await content.getByText("Make your first video").count(), name).toBe(0);
      await page.screenshot({ path: join(resultsDir, `demo-walk-media-${name.replace(/\W+/g, "-").toLowerCase()}.png`) });
      const store = STORES[name];
      if (store) {
        await sections.getByRole("button", { name: "Stores", exact: true }).click();
        await expect.poll(() => content.getByRole("combobox", { name: "Store", exact: true }).textContent(), { message: name }).toContain(store);
      }
    }
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));

  /** Store Media of the first sample project, with nothing sent beyond the page. */
  async function openStoreMedia(): Promise<Page> {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await page.goto(`${session.address()}/`);
    // The browser profile is shared by the tests: start without the project an earlier one left open.
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.locator(".fr-grid").getByText("Habit Garden").click();
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Store Media" }).click();
    return page;
  }

  it("shows a picture uploaded in Store Media from the page's own copy", async () => {
    const page = await openStoreMedia();
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Assets" });
    await panel.getByText("Images", { exact: true }).click();
    const png = await page.evaluate(async () => {
      const canvas = new OffscreenCanvas(40, 30);
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#0ea5e9";
      context.fillRect(0, 0, 40, 30);
      return [...new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer())];
    });
    await panel.getByTestId("asset-upload").setInputFiles({ name: "sky.png", mimeType: "image/png", buffer: Buffer.from(png) });
    const tile = panel.getByRole("button", { name: /^sky\./ });
    await tile.waitFor();
    // The tile's picture is the uploaded file, not an address that cannot load.
    await expect.poll(() => tile.locator("img").evaluate((img: HTMLImageElement) => [img.src.slice(0, 5), img.naturalWidth])).toEqual(["blob:", 40]);
    await page.close();
  }, scaled(60_000));

  it("plays a clip imported into a video in its preview, without a console error", async () => {
    const clip = join(folder, "clip.mp4");
    execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=2", "-pix_fmt", "yuv420p", clip]);
    const page = await openStoreMedia();
    const errors = collectErrors(page, "failed-requests");
    await page.getByRole("combobox", { name: "Media type" }).click();
    await page.getByRole("option", { name: "Ad videos" }).click();
    await page.getByRole("button", { name: "Add scene" }).first().click();
    await page.getByRole("dialog").locator("input[type=file]").setInputFiles(clip);
    await page.getByRole("heading", { name: "Scene 1" }).waitFor();
    // The test picture's colour bars reach the preview: the clip was kept with its content.
    const colourful = () =>
      page.getByRole("img", { name: "Live preview" }).or(page.locator("canvas[aria-label='Live preview']")).first().evaluate((canvas: HTMLCanvasElement) => {
        const { data } = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height);
        let count = 0;
        for (let i = 0; i < data.length; i += 4) if (Math.max(data[i]!, data[i + 1]!, data[i + 2]!) - Math.min(data[i]!, data[i + 1]!, data[i + 2]!) > 150) count++;
        return count;
      });
    await expect.poll(colourful, { timeout: scaled(20_000) }).toBeGreaterThan(1000);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(60_000));
});

// What the demonstration says of what needs the desktop app and of what is connected: the sample
// project linked to an App Store and a Google Play app shows no green dot until a key for the
// store is saved, every App Store section says the same about the missing key, and Splash, which
// works only in the desktop app, says so.
describe("the demonstration's words on the desktop app and the connections", () => {
  const RECONNECT = "Next: reconnect this project to its Apple connection.";

  it("says Splash is the desktop app's, and shows the sample apps' connections as they are before and after their keys", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openDemoApp(page, session.address());
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.locator(".fr-grid").getByText("Habit Garden").click();
    const sections = page.getByRole("navigation", { name: "Project sections" });
    const content = page.locator("main.fr-content");

    await sections.getByRole("button", { name: "Splash" }).click();
    await content.getByText("Desktop app only").waitFor();

    // Main Page stays mounted, out of sight, while another App Store section shows.
    const shown = (text: string) => content.getByText(text).locator("visible=true");
    const chip = content.locator(".st-app-chip, .st-toolbar-app").locator("visible=true");
    const dot = () => chip.locator(".tv-dot").getAttribute("class");
    await sections.getByRole("button", { name: "Stores" }).click();
    await shown(RECONNECT).waitFor();
    expect(await dot()).not.toContain("green");
    expect(await chip.textContent()).toContain("app.demo · Needs an App Store Connect key");
    await page.screenshot({ path: join(resultsDir, "demo-app-store-without-key.png") });
    await content.getByRole("combobox", { name: "Store section" }).click();
    await page.getByRole("option", { name: "Header and Search Results" }).click();
    await shown(RECONNECT).waitFor();
    expect(await content.getByText("Connect this project to App Store Connect on Main Page first.").count()).toBe(0);
    await content.getByRole("combobox", { name: "Store", exact: true }).click();
    await page.getByRole("option", { name: "Google Play" }).click();
    await content.getByText("Next: connect this project to Google Play.").waitFor();
    expect(await dot()).not.toContain("green");
    expect(await chip.textContent()).toContain("app.demo · Needs a Google Play key");
    await page.screenshot({ path: join(resultsDir, "demo-google-play-without-key.png") });

    // The way the notice shows: Settings, where both keys are saved.
    await content.getByRole("button", { name: "Open Settings" }).locator("visible=true").click();
    await saveAppStoreKey(page, "2X9R4HXF34", "57246542-96fe-1a63-e053-0824d011072a");
    await saveGooglePlayKey(page);
    await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Habit Garden" }).click();
    await sections.getByRole("button", { name: "Stores" }).click();
    await expect.poll(dot).toContain("green");
    expect(await chip.textContent()).toContain("app.demo · Connected");
    expect(await content.getByText("Next: connect this project to Google Play.").count()).toBe(0);
    await content.getByRole("combobox", { name: "Store", exact: true }).click();
    await page.getByRole("option", { name: "App Store" }).click();
    await content.getByRole("combobox", { name: "Store section" }).click();
    await page.getByRole("option", { name: "Main Page" }).click();
    await expect.poll(dot).toContain("green");
    expect(await shown(RECONNECT).count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});
