import { join } from "node:path";
import pixelmatch from "pixelmatch";
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { expectAccessible } from "./a11y";
import { collectErrors } from "./browser";
import { clearStorageOnce, expectFocusOn, expectNoSidewaysScroll, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { out, startStudioBrowser } from "./studio3dPage";
import { scaled } from "./timeScale";

const session = startStudioBrowser();

describe("the 3D studio in demonstration mode", () => {
  it("creates Studio iPhone, autosaves an edit, renders it and hands the render to the screenshots", async () => {
    const app = await session.newPage();
    await app.setViewportSize({ width: 1480, height: 960 });
    // SwiftShader draws slowly while other work shares the machine.
    app.setDefaultTimeout(scaled(90_000));
    await app.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const appErrors = collectErrors(app, "failed-requests");
    await app.goto(`${session.address()}/`);
    await app.getByRole("button", { name: "Continue with Google" }).click();
    await app.locator(".fr-grid").getByText("Habit Garden").click();
    await app.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "3D Studio" }).click();
    await app.getByText("No scenes yet").waitFor();
    await app.getByRole("button", { name: "New scene" }).click();
    await app.getByRole("dialog").getByRole("button", { name: "Studio iPhone" }).click();
    await app.getByRole("textbox", { name: "Scene name" }).waitFor();
    expect(await app.getByRole("textbox", { name: "Scene name" }).inputValue()).toBe("Studio iPhone");
    await app.getByText("1290 × 2796 · iPhone 6.9\"").waitFor();

    // The device shows a handle in every mode; Q, W, E and R switch it.
    await app.locator(".studio3d-left").getByRole("button", { name: "iPhone 15", exact: true }).click();
    // Each object's and light's Hide says which one it hides.
    const hides = await app.locator(".studio3d-left").getByRole("button", { name: /^Hide / }).evaluateAll((buttons) => buttons.map((b) => b.textContent));
    expect(hides).toContain("Hide iPhone 15");
    expect(new Set(hides).size).toBe(hides.length);
    for (const [key, label] of [["w", "Move"], ["e", "Rotate"], ["r", "Scale"], ["q", "Transform"]] as const) {
      await app.locator(".studio3d-centre").click({ position: { x: 5, y: 5 } });
      await app.keyboard.press(key);
      expect(await app.getByRole("button", { name: label, exact: true }).getAttribute("aria-pressed")).toBe("true");
    }
    await app.getByRole("button", { name: "Neon" }).click();
    await app.locator(".studio3d-save-state").getByText("Saved").waitFor({ timeout: scaled(15_000) });
    await expectAccessible(app, "the 3D studio with the device chosen");
    await app.getByRole("button", { name: "Render", exact: true }).click();
    const notice = app.getByRole("status").filter({ hasText: "Render saved" });
    await notice.waitFor({ timeout: scaled(90_000) });
    // Render disabled itself while it worked: the focus is back on it.
    await expectFocusOn(app, app.getByRole("button", { name: "Render", exact: true }), "Render once the render is saved");
    expect(await notice.textContent()).toContain("studio-iphone-2.png");
    await app.screenshot({ path: join(out, "demo-editor.png") });

    const noticePicture = async () =>
      app.evaluate(async () => {
        const img = document.querySelector<HTMLImageElement>('img[alt="Finished 3D render"]')!;
        const bytes = new Uint8Array(await (await fetch(img.src)).arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      });
    const first = PNG.sync.read(Buffer.from(await noticePicture(), "base64"));
    const loseContext = () =>
      app.evaluate(() => {
        const canvas = document.querySelector<HTMLCanvasElement>(".studio3d-canvas canvas")!;
        (canvas.getContext("webgl2") ?? canvas.getContext("webgl"))!.getExtension("WEBGL_lose_context")!.loseContext();
      });
    const rebuilt = async () => app.waitForFunction(() => {
      const canvas = document.querySelector<HTMLCanvasElement>(".studio3d-canvas canvas");
      return !!canvas && !(canvas.getContext("webgl2") ?? canvas.getContext("webgl"))?.isContextLost();
    });

    // Two losses: the viewport is rebuilt each time. A third within 30 s gives up until "Reload
    // preview". The three come one right after the other, so no render's length decides whether
    // the first still counts.
    await notice.getByRole("button", { name: "Dismiss" }).click();
    for (let i = 0; i < 2; i += 1) {
      await loseContext();
      await rebuilt();
    }
    await loseContext();
    const panel = app.getByRole("alert").filter({ hasText: "3D preview unavailable" });
    await panel.waitFor();
    expect(await panel.textContent()).toContain("The graphics context was lost.");
    await panel.getByRole("button", { name: "Reload preview" }).click();
    await rebuilt();

    // The rebuilt viewport renders the same picture.
    await app.getByRole("button", { name: "Render", exact: true }).click();
    await notice.waitFor({ timeout: scaled(90_000) });
    const again = PNG.sync.read(Buffer.from(await noticePicture(), "base64"));
    expect(pixelmatch(first.data, again.data, undefined, first.width, first.height, { threshold: 0.1 }) / (first.width * first.height)).toBeLessThan(0.01);

    await notice.getByRole("button", { name: "Use in Screenshots" }).click();
    const projectId = await app.evaluate(() => Object.keys(sessionStorage).find((k) => k.startsWith("talvoy:open-assets-tab:")));
    expect(projectId).toBe("talvoy:open-assets-tab:demo-project-1");
    expect(await app.evaluate((k) => sessionStorage.getItem(k), projectId!)).toBe("render");
    expect(appErrors).toEqual([]);
    await app.close();
  }, scaled(600_000));
});

describe("the 3D studio with the keyboard alone at 640 × 400 and 200 % zoom", () => {
  it("creates a scene, chooses the device, moves it and renders, every control in view and the focus never on the page body", async () => {
    const app = await session.newPage();
    await zoomTo200(app);
    app.setDefaultTimeout(scaled(90_000));
    await app.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await app.addInitScript(clearStorageOnce);
    const errors = collectErrors(app, "failed-requests");
    await app.goto(`${session.address()}/`);
    await app.getByRole("button", { name: "Continue with Google" }).click();
    await app.locator(".fr-grid").getByText("Habit Garden").click();
    await app.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "3D Studio" }).click();
    await app.getByText("No scenes yet").waitFor();

    await app.getByRole("heading", { name: "Habit Garden", level: 1 }).focus();
    await tabTo(app, "New scene");
    await app.keyboard.press("Enter");
    const dialog = app.getByRole("dialog", { name: "New scene" });
    await expectFocusOn(app, dialog, "the New scene dialog");
    await expectAccessible(app, "the New scene dialog");
    expect(await tabThroughAll(app, "[role=dialog]")).toContain("Studio iPhone");
    await out3d(app, "keys-new-scene");
    await press(app, "Escape", "New scene");
    await app.keyboard.press("Enter");
    await tabTo(app, "Studio iPhone");
    await app.keyboard.press("Enter");
    const name = app.getByRole("textbox", { name: "Scene name" });
    await name.waitFor();
    // The editor took the library's place: its first control has the focus.
    await expectFocusOn(app, app.getByRole("button", { name: "Scenes" }), "the editor's Scenes button");

    await tabTo(app, "iPhone 15");
    await app.keyboard.press("Enter");
    const x = app.getByRole("spinbutton", { name: "Position X" });
    await x.waitFor();
    await expect.poll(() => app.locator(".studio3d-left .is-selected").textContent()).toContain("iPhone 15");
    await tabTo(app, "Position X");
    await app.keyboard.press("ControlOrMeta+A");
    await app.keyboard.type("0.25");
    await expect.poll(() => x.inputValue()).toBe("0.25");
    await app.locator(".studio3d-save-state").getByText("Saved").waitFor({ timeout: scaled(15_000) });

    const render = app.getByRole("button", { name: "Render", exact: true });
    // Back past every setting of the scene and its model: more than sixty stops.
    await tabTo(app, "Render", { key: "Shift+Tab", limit: 120 });
    await app.keyboard.press("Enter");
    const notice = app.getByRole("status").filter({ hasText: "Render saved" });
    await notice.waitFor({ timeout: scaled(90_000) });
    await expectFocusOn(app, render, "Render once the render is saved");
    await expectAccessible(app, "the 3D studio with its render notice");
    await out3d(app, "keys-rendered");
    // The notice stands above the editor: dismissed, the focus goes on to the editor's first control.
    await tabTo(app, "Dismiss", { key: "Shift+Tab" });
    await app.keyboard.press("Enter");
    await notice.waitFor({ state: "detached" });
    await expectFocusOn(app, app.getByRole("button", { name: "Scenes" }), "the editor's Scenes button once the notice is dismissed");

    await expectNoSidewaysScroll(app, "the 3D studio");
    const controls = await tabThroughAll(app, ".fr-project-content");
    for (const control of ["Scene name", "Duplicate scene", "Render", "Add", "iPhone 15", "Transform", "Position X", "Position Z"]) expect(controls).toContain(control);
    expect(errors).toEqual([]);
    await app.close();
  }, scaled(600_000));
});

async function out3d(page: import("playwright-core").Page, name: string) {
  await page.screenshot({ path: join(out, `${name}.png`) });
}
