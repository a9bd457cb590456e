import { describe, expect, it } from "vitest";
import { startBrowser } from "./browser";

const session = startBrowser({ width: 400, height: 400 });

const RED = `void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  fragColor = vec4(uColor, uAlpha);
}`;

describe("shader host in Chromium", () => {
  it("reports errors at the author's lines, shares programs and draws straight alpha premultiplied", async () => {
    const page = await session.newPage();
    await page.goto(`${session.address()}/tests/pages/creative.html`);
    await page.waitForFunction(() => window.creative !== undefined);
    const result = await page.evaluate((red) => {
      const host = new window.creative.ShaderHost();
      const broken = "void mainImage(out vec4 c, in vec2 p) {\n  c = vec4(1.0) +;\n}";
      const errors = [
        host.check(broken, {}),
        host.check(broken, { a: 1, b: [1, 2], c: "#ffffff" }),
        host.check(red, { iTime: 1 }),
      ];
      const uniforms = { uColor: "#ff0000", uAlpha: 0.5 };
      const a = document.createElement("canvas");
      const b = document.createElement("canvas");
      const drawErrors = [
        host.draw({ code: red, uniforms, width: 4, height: 4, time: 0, channels: [], target: a }),
        host.draw({ code: red, uniforms: { uColor: "#00ff00", uAlpha: 1 }, width: 4, height: 4, time: 0, channels: [undefined], target: b }),
      ];
      const pixel = Array.from(a.getContext("2d")!.getImageData(1, 1, 1, 1).data);
      return { errors, drawErrors, programs: host.programCount, pixel };
    }, RED);
    expect(result.errors[0]).toMatch(/^ERROR: line 2:/);
    expect(result.errors[1]).toMatch(/^ERROR: line 2:/);
    expect(result.errors[2]).toBe("Uniform iTime is provided by Talvoy; pick another name");
    expect(result.drawErrors).toEqual([undefined, undefined]);
    // Three failed sources and one program shared by both drawn layers.
    expect(result.programs).toBe(4);
    expect(result.pixel[0]).toBeGreaterThan(250);
    expect(result.pixel[3]).toBeGreaterThan(120);
    expect(result.pixel[3]).toBeLessThan(135);
    await page.close();
  });

  it("compiles every shader recipe and draws something", async () => {
    const page = await session.newPage();
    await page.goto(`${session.address()}/tests/pages/creative.html`);
    await page.waitForFunction(() => window.creative !== undefined);
    const result = await page.evaluate(() => {
      const host = new window.creative.ShaderHost();
      return Object.entries(window.creative.SHADER_RECIPES).map(([name, recipe]) => {
        const target = document.createElement("canvas");
        const error = host.draw({ code: recipe.code, uniforms: recipe.uniforms, width: 64, height: 64, time: 3, channels: [], target });
        const alpha = target.getContext("2d")!.getImageData(0, 0, 64, 64).data.filter((_, i) => i % 4 === 3);
        return { name, error: error ?? null, drawn: alpha.some((a) => a > 0) };
      });
    });
    expect(result).toEqual([
      { name: "aurora", error: null, drawn: true },
      { name: "fog", error: null, drawn: true },
      { name: "lightRays", error: null, drawn: true },
    ]);
    await page.close();
  });
});
