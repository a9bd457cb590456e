// The render benchmark of the 3D studio (docs/studio3d-render-benchmark.md):
// time per PNG render of the standard studio scene for every output profile, with its effects
// chain and without it, in one run.
import { describe, expect, it } from "vitest";
import { startBrowser } from "./browser";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 500, height: 700 }, ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);

describe("studio render benchmark", () => {
  it("times renders per output profile with and without the effects chain", async () => {
    const page = await session.newPage();
    await page.goto(`${session.address()}/tests/pages/studio3d.html`);
    await page.waitForFunction(() => "studio" in window);
    const rows = await page.evaluate(async () => {
      const profiles = ["iphone-69-portrait", "iphone-65-portrait", "iphone-55-portrait", "ipad-13-portrait", "ipad-129-portrait", "play-phone", "play-tablet-10", "mac-16-10", "windows-16-9"];
      const timed = async (doc: ReturnType<typeof window.studio.modelScene>) => {
        await window.studio.render(doc, doc.outputProfile.width, doc.outputProfile.height, false);
        const runs = 3;
        const start = performance.now();
        for (let i = 0; i < runs; i += 1) await window.studio.render(doc, doc.outputProfile.width, doc.outputProfile.height, false);
        return (performance.now() - start) / runs;
      };
      const out: { profile: string; size: string; effects: number; plain: number }[] = [];
      for (const id of profiles) {
        const doc = window.studio.applyLook(window.studio.modelScene("iphone-15"), "neon");
        const p = { "iphone-69-portrait": [1290, 2796], "iphone-65-portrait": [1242, 2688], "iphone-55-portrait": [1242, 2208], "ipad-13-portrait": [2064, 2752], "ipad-129-portrait": [2048, 2732], "play-phone": [1080, 1920], "play-tablet-10": [1600, 2560], "mac-16-10": [2880, 1800], "windows-16-9": [3840, 2160] }[id]!;
        doc.outputProfile = { id, width: p[0]!, height: p[1]! };
        const effects = await timed(doc);
        const plain = await timed({ ...doc, effects: [], render: { ...doc.render, toneMapping: "none", antialiasing: "off", exposure: 1 } });
        out.push({ profile: id, size: `${p[0]} × ${p[1]}`, effects, plain });
      }
      return out;
    });
    const lines = rows.map((r) => `| ${r.profile} | ${r.size} | ${r.effects.toFixed(0)} | ${r.plain.toFixed(0)} | ${(r.effects / r.plain).toFixed(2)} |`);
    console.log(["| profile | size | ms with effects | ms without | ratio |", "|---|---|---|---|---|", ...lines].join("\n"));
    expect(rows).toHaveLength(9);
  }, scaled(1_800_000));
});
