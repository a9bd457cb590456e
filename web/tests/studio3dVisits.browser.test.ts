import { describe, expect, it } from "vitest";
import { collectErrors } from "./browser";
import { startStudioBrowser } from "./studio3dPage";
import { scaled } from "./timeScale";

const session = startStudioBrowser();

// Counts the page's WebGL contexts: made ever, and live (not lost) now.
const CONTEXT_PROBE = () => {
  const made: WeakRef<WebGLRenderingContext | WebGL2RenderingContext>[] = [];
  const seen = new WeakSet<object>();
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, kind: string, ...rest: unknown[]) {
    const context = (getContext as (...args: unknown[]) => RenderingContext | null).call(this, kind, ...rest);
    if (context && /webgl/.test(kind) && !seen.has(context)) {
      seen.add(context);
      made.push(new WeakRef(context as WebGL2RenderingContext));
    }
    return context;
  } as typeof getContext;
  (window as unknown as { contexts: () => { made: number; live: number } }).contexts = () => ({
    made: made.length,
    live: made.filter((r) => r.deref()?.isContextLost() === false).length,
  });
};

describe("visits to the 3D studio", () => {
  it("give the graphics context back on leaving and take the same one again on coming back", async () => {
    const app = await session.newPage();
    await app.setViewportSize({ width: 1280, height: 860 });
    app.setDefaultTimeout(scaled(90_000));
    await app.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await app.addInitScript(CONTEXT_PROBE);
    const errors = collectErrors(app, "failed-requests");
    await app.goto(`${session.address()}/`);
    await app.getByRole("button", { name: "Continue with Google" }).click();
    await app.locator(".fr-grid").getByText("Habit Garden").click();
    const sections = app.getByRole("navigation", { name: "Project sections" });
    const contexts = () => app.evaluate(() => (window as unknown as { contexts: () => { made: number; live: number } }).contexts());

    for (let visit = 1; visit <= 3; visit += 1) {
      await sections.getByRole("button", { name: "3D Studio" }).click();
      if (visit === 1) {
        await app.getByRole("button", { name: "New scene" }).click();
        await app.getByRole("dialog").getByRole("button", { name: "Studio iPhone" }).click();
      } else {
        await app.locator(".studio3d-card-open").filter({ hasText: "Studio iPhone" }).click();
      }
      await app.getByRole("textbox", { name: "Scene name" }).waitFor();
      await app.getByText("Loading scene…").waitFor({ state: "detached" });
      expect(await contexts(), `visit ${visit} in the studio`).toEqual({ made: 1, live: 1 });

      await sections.getByRole("button", { name: "General" }).click();
      await app.locator(".studio3d-canvas").waitFor({ state: "detached" });
      // The loss is reported to the page a moment after it happened.
      await expect.poll(contexts, { message: `visit ${visit} left` }).toEqual({ made: 1, live: 0 });
    }
    expect(errors).toEqual([]);
  }, scaled(600_000));
});
