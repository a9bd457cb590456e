// The content digest of a 2 MB design (sorted keys, then SHA-256) beside plain JSON.stringify and
// SHA-256 of the same design: `npx vitest bench --run --project browser tests/contentDigest.bench.ts`
// prints the ratio.
import { bench, describe } from "vitest";
import { contentDigest, sha256Hex } from "../src/mcp/storeTools";

/** A design of many artboards with text, image and shape layers, about 2 MB as JSON. */
function design(): unknown {
  const artboards = [];
  for (let a = 0; a < 75; a++) {
    const elements = [];
    for (let e = 0; e < 60; e++)
      elements.push({
        type: e % 3 === 0 ? "richText" : e % 3 === 1 ? "image" : "shape",
        id: `el-${a}-${e}`,
        name: `Layer ${e}`,
        transform: { x: e * 3.5, y: e * 7.25, width: 400, height: 120, rotation: 0, opacity: 1 },
        locked: false,
        hidden: false,
        runs: [{ text: "Track every orbit in real time with live alerts".repeat(2), color: "#0f172a", size: 64 }],
        fill: { kind: "solid", color: "#2563eb" },
        localized: { "de-DE": { text: "Verfolge jede Umlaufbahn" }, "fr-FR": { text: "Suivez chaque orbite" } },
      });
    artboards.push({ id: `ab-${a}`, name: `Screenshot ${a + 1}`, background: { kind: "solid", color: "#f8fafc" }, elements });
  }
  return { target: "iphone-6.9", theme: { font: "modern", accent: "#2563eb" }, artboards };
}

const subject = design();

describe("content digest of a 2 MB design", () => {
  bench("canonical JSON and SHA-256", async () => {
    await contentDigest(subject);
  });
  bench("JSON.stringify and SHA-256", async () => {
    await sha256Hex(JSON.stringify(subject));
  });
});
