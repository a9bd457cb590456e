import Ajv2020 from "ajv/dist/2020";
import { describe, expect, it } from "vitest";
import { CATALOGUE, TOOL_NAMES } from "./catalogue";
import { lenientParse } from "./lenientParse";
import { toolList } from "./toolList";

const tools = toolList();
const schemaOf = (name: string) => tools.find((t) => t.name === name)!.inputSchema;

describe("tool list", () => {
  it("registers 45 tools in catalogue order with their hints", () => {
    expect(tools.map((t) => t.name)).toEqual(TOOL_NAMES);
    expect(tools).toHaveLength(45);
    expect(tools.slice(0, 3).map((t) => t.name)).toEqual(["list_projects", "get_project", "open_project"]);
    expect(tools.at(-1)!.name).toBe("operation_status");
    expect(tools.filter((t) => t.annotations.readOnlyHint)).toHaveLength(19);
    for (const t of tools) {
      expect(t.annotations.destructiveHint).toBe(!t.annotations.readOnlyHint);
      expect(t.annotations.idempotentHint).toBe(t.annotations.readOnlyHint);
    }
    expect(tools.filter((t) => t.annotations.openWorldHint).map((t) => t.name).sort()).toEqual(
      ["execute_operation", "get_store_status", "prepare_publish", "prepare_release", "prepare_upload", "save_store_graphic"],
    );
  });

  it("ends descriptions with their guides", () => {
    expect(CATALOGUE.get_video.description).toMatch(/^Read one video: .*device frames scenes can use\. A video is a list of scenes/);
    expect(CATALOGUE.edit_design.description).toMatch(/with it\. Animation: give an artboard motion/);
    expect(CATALOGUE.import_media.description).toContain("file from this computer into the project library");
  });
});

type Case = [tool: string, args: Record<string, unknown>, valid: boolean];
const png = { projectId: "p1", requestId: "req-0001", fileName: "shot.png", mimeType: "image/png" };
const CASES: Case[] = [
  ["upload_image", { ...png, dataBase64: "AAAA" }, true],
  ["upload_image", { ...png, dataBase64: "AAA" }, false],
  ["upload_image", { ...png, dataBase64: "A".repeat(13_981_016) }, true],
  ["upload_image", { ...png, dataBase64: "A".repeat(13_981_017) }, false],
  ["upload_image", { ...png, fileName: "a/b.png", dataBase64: "AAAA" }, false],
  ["upload_image", { ...png, fileName: "tab\t.png", dataBase64: "AAAA" }, false],
  ["execute_operation", { projectId: "p1", operationId: "o", requestId: "12345678" }, true],
  ["execute_operation", { projectId: "p1", operationId: "o", requestId: "1234567" }, false],
  ["execute_operation", { projectId: "p1", operationId: "o", requestId: "r".repeat(128) }, true],
  ["execute_operation", { projectId: "p1", operationId: "o", requestId: "r".repeat(129) }, false],
  ["execute_operation", { projectId: "p1", operationId: "o", requestId: "12345678", force: true }, false],
  ["update_listing", { projectId: "p", store: "apple", locale: "en-US", expectedRevision: 0, fields: {}, requestId: "12345678" }, true],
  ["update_listing", { projectId: "p", store: "apple", locale: "fil", expectedRevision: 0, fields: {}, requestId: "12345678" }, true],
  ["update_listing", { projectId: "p", store: "apple", locale: "zh-Hans", expectedRevision: 0, fields: {}, requestId: "12345678" }, true],
  ["update_listing", { projectId: "p", store: "apple", locale: "en_US", expectedRevision: 0, fields: {}, requestId: "12345678" }, false],
  ["update_listing", { projectId: "p", store: "apple", locale: "EN", expectedRevision: 0, fields: {}, requestId: "12345678" }, false],
  ["update_listing", { projectId: "p", store: "apple", locale: "en-ABCDE", expectedRevision: 0, fields: {}, requestId: "12345678" }, false],
  ["preview_screenshot", { projectId: "p", artboardId: "a", size: 120 }, true],
  ["preview_screenshot", { projectId: "p", artboardId: "a", size: 119 }, false],
  ["preview_screenshot", { projectId: "p", artboardId: "a", size: 2400 }, true],
  ["preview_screenshot", { projectId: "p", artboardId: "a", size: 2401 }, false],
  ["preview_screenshot", { projectId: "p", artboardId: "a", size: 800.5 }, false],
  ["preview_screenshot", { projectId: "p", artboardId: "a", region: { x: 0, y: 0, width: 0, height: 1 } }, false],
  ["list_projects", {}, true],
  ["list_projects", { projectId: "p" }, false],
  ["motion_reference", { any: 1 }, false],
  ["save_media", { projectId: "p", assetIds: ["a"] }, true],
  ["edit_design", { projectId: "p", expectedRevision: "r", requestId: "12345678", edits: [{ artboardId: "a", stray: 1 }] }, false],
  ["edit_design", { projectId: "p", expectedRevision: "r", requestId: "12345678", edits: [{ artboardId: "a", patch: { x: { y: null } } }] }, true],
  ["create_video", { projectId: "p", store: "ads", name: "V", requestId: "12345678", scenes: [{ id: "s", assetId: "a", kind: "image", duration: 3 }] }, true],
  ["create_video", { projectId: "p", store: "ads", name: "V", requestId: "12345678", scenes: [{ id: "s", assetId: "a", kind: "image", duration: 0.4 }] }, false],
];

describe("exported JSON Schemas", () => {
  const ajv = new Ajv2020({ strict: false });
  it.each(CASES)("%s agrees with the argument schema (%#)", (tool, args, valid) => {
    const validate = ajv.compile(schemaOf(tool));
    expect(validate(args)).toBe(valid);
    expect(CATALOGUE[tool as keyof typeof CATALOGUE].schema.safeParse(args).success).toBe(valid);
  });

  it("compiles for every tool", () => {
    for (const t of tools) expect(() => ajv.compile(t.inputSchema), t.name).not.toThrow();
  });
});

describe("lenient parse", () => {
  const preview = CATALOGUE.preview_screenshot.schema;
  it("reads numbers, booleans and JSON texts that agents sent as strings", () => {
    const args = { projectId: "p", artboardId: "a", size: " 800 ", region: '{"x":0,"y":0,"width":"10","height":5}' };
    const result = lenientParse(preview, args);
    expect(result.success && result.data).toEqual({ projectId: "p", artboardId: "a", size: 800, region: { x: 0, y: 0, width: 10, height: 5 } });
    expect(args.size).toBe(" 800 ");
    const edits = lenientParse(CATALOGUE.edit_design.schema, {
      projectId: "p", expectedRevision: "r", requestId: "12345678", edits: '[{"artboardId":"a","excluded":"true"}]',
    });
    expect(edits.success && edits.data.edits).toEqual([{ artboardId: "a", excluded: true }]);
  });

  it.each([
    [{ projectId: "p", artboardId: "a", size: "big" }],
    [{ projectId: "p", artboardId: "a", size: "" }],
    [{ projectId: "p", artboardId: "a", size: "Infinity" }],
    [{ projectId: "p", artboardId: "a", region: "{x:1" }],
    [{ projectId: "p", artboardId: "a", force: true }],
  ])("refuses what cannot be repaired: %j", (args) => {
    expect(lenientParse(preview, args).success).toBe(false);
  });

  it("applies scene defaults", () => {
    const result = lenientParse(CATALOGUE.create_video.schema, {
      projectId: "p", store: "apple", name: "V", requestId: "12345678", scenes: [{ id: "s", assetId: "a", kind: "card", duration: 5 }],
    });
    expect(result.success && (result.data.scenes as unknown[])[0]).toMatchObject({ trimStart: 0, motion: "none", transition: "fade", text: {}, volume: 0 });
  });

  it("never lets a prototype member through", () => {
    const sent = '{"artboardId":"a","__proto__":{"polluted":true}}';
    const result = lenientParse(CATALOGUE.edit_design.schema, { projectId: "p", expectedRevision: "r", requestId: "12345678", edits: `[${sent}]` });
    expect(result.success).toBe(false);
    const theme = lenientParse(CATALOGUE.edit_design.schema, {
      projectId: "p", expectedRevision: "r", requestId: "12345678", edits: [], theme: '{"__proto__":{"polluted":true}}',
    });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    if (theme.success) expect(Object.getPrototypeOf(theme.data.theme)).toBe(Object.prototype);
  });
});
