// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Font } from "three/examples/jsm/loaders/FontLoader.js";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { TextGeometry } from "three/examples/jsm/geometries/TextGeometry.js";
import type { Mesh, Material } from "three";
import validator from "gltf-validator";
import { beforeAll, describe, expect, it } from "vitest";
import { CATALOGUE, materialNamesOf } from "../catalogue";
import { buildStudioFiles } from "./studioFiles";

let files: Map<string, Uint8Array>;
beforeAll(async () => {
  files = await buildStudioFiles();
}, 120_000);

const arrayBuffer = (bytes: Uint8Array) => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;

describe("device models", () => {
  it.each(CATALOGUE.map((e) => [e.id, e] as const))("%s is a valid glTF binary with every material of its row", async (_, entry) => {
    const bytes = files.get(entry.file)!;
    const report = await validator.validateBytes(bytes);
    expect(report.issues.messages.filter((m) => m.severity === 0)).toEqual([]);
    expect(report.info.extensionsUsed ?? []).toEqual(expect.arrayContaining(entry.extensions));
    const gltf = await new GLTFLoader().parseAsync(arrayBuffer(bytes), "");
    const names = new Set<string>();
    gltf.scene.traverse((o) => {
      const mesh = o as Mesh;
      if (mesh.isMesh) for (const m of ([] as Material[]).concat(mesh.material)) names.add(m.name);
    });
    expect([...names]).toEqual(expect.arrayContaining(materialNamesOf(entry)));
  });

  it("two builds give identical bytes", async () => {
    const again = await buildStudioFiles();
    for (const [name, bytes] of files) expect(Buffer.compare(Buffer.from(again.get(name)!), Buffer.from(bytes)), name).toBe(0);
  }, 120_000);
});

describe("fonts", () => {
  it("InterBold.ttf is a static TrueType font", () => {
    const folder = mkdtempSync(join(tmpdir(), "studio-font-"));
    const path = join(folder, "InterBold.ttf");
    writeFileSync(path, files.get("InterBold.ttf")!);
    const tables = execFileSync("fonttools", ["ttx", "-l", path], { encoding: "utf8" });
    expect(tables).toMatch(/\bglyf\b/);
    expect(tables).not.toMatch(/\bfvar\b/);
  });

  it.each(["InterBold.typeface.json", "InterRegular.typeface.json"])("%s makes letters for a headline", (name) => {
    const font = new Font(JSON.parse(new TextDecoder().decode(files.get(name)!)));
    const geometry = new TextGeometry("Your headline", { font, size: 1, depth: 0.2, curveSegments: 4 });
    expect(geometry.getAttribute("position").count).toBeGreaterThan(1000);
  });
});
