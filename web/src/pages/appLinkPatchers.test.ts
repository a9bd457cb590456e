import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  patchAndroidManifest,
  patchEntitlements,
  patchExpoAppJson,
  planAppLinkChange,
  type AppLinkFileKind,
} from "./appLinkPatchers";

const HOST = "planner.talvoy.app";
const golden = (name: string) => join(__dirname, "golden", name);

function checkWith(
  tool: string,
  args: (file: string) => string[],
  text: string,
  suffix: string,
) {
  const folder = mkdtempSync(join(tmpdir(), "app-links-"));
  try {
    const file = join(folder, `file${suffix}`);
    writeFileSync(file, text);
    execFileSync(tool, args(file), { stdio: "pipe" });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const validJson = (text: string) => void JSON.parse(text);
const validPlist = (text: string) =>
  checkWith("plistutil", (f) => ["-i", f, "-o", `${f}.bin`], text, ".plist");
const validXml = (text: string) =>
  checkWith("xmllint", (f) => ["--noout", f], text, ".xml");

describe.each<
  [
    string,
    AppLinkFileKind,
    (text: string, host: string) => string,
    (text: string) => void,
  ]
>([
  ["app-nested", "expo", patchExpoAppJson, validJson],
  ["app-root", "expo", patchExpoAppJson, validJson],
  ["empty-array", "entitlements", patchEntitlements, validPlist],
  ["no-key", "entitlements", patchEntitlements, validPlist],
  ["same-line", "manifest", patchAndroidManifest, validXml],
])("%s", (name, kind, patch, validate) => {
  const extension =
    kind === "expo"
      ? ".json"
      : kind === "entitlements"
        ? ".entitlements"
        : ".xml";
  const input = readFileSync(golden(`${name}.in${extension}`), "utf8");
  const output = patch(input, HOST);

  it("matches the golden file and is a valid file of its kind", () => {
    const expected = golden(`${name}.out${extension}`);
    if (process.env.UPDATE_GOLDEN) writeFileSync(expected, output);
    expect(output).toBe(readFileSync(expected, "utf8"));
    validate(output);
  });

  it("is done once patched, and planned as an addition before", () => {
    expect(patch(output, HOST)).toBe("done");
    expect(
      planAppLinkChange({ path: "p", kind, content: input }, HOST),
    ).toEqual({
      path: "p",
      kind,
      status: "add",
      next: output,
    });
    expect(
      planAppLinkChange({ path: "p", kind, content: output }, HOST).status,
    ).toBe("done");
  });
});

describe("app.json", () => {
  it("patches the ios object inside expo, not at the root, keeping the rest byte for byte", () => {
    const text =
      '{\n  "ios": { "x": 1 },\n  "expo": {\n    "ios": {}\n  }\n}\n';
    const out = patchExpoAppJson(text, HOST);
    const doc = JSON.parse(out);
    expect(doc.ios).toEqual({ x: 1 });
    expect(doc.expo.ios.associatedDomains).toEqual([`applinks:${HOST}`]);
    expect(out.startsWith('{\n  "ios": { "x": 1 },\n')).toBe(true);
  });

  it("rebuilds the document when text edits cannot place the entries", () => {
    const text =
      '{"expo":{"name":"A","ios":{"associatedDomains":"applinks:x"}}}';
    const out = patchExpoAppJson(text, HOST);
    expect(JSON.parse(out).expo).toMatchObject({
      name: "A",
      ios: { associatedDomains: ["applinks:x", `applinks:${HOST}`] },
      android: {
        intentFilters: [
          { action: "VIEW", data: [{ host: HOST, pathPrefix: "/open" }] },
        ],
      },
    });
    expect(out.split("\n")[1]).toBe('  "expo": {');
    expect(patchExpoAppJson('{"expo":{"ios":"x"}}', HOST)).toBe(
      "The ios or android entry of app.json is not an object",
    );
  });

  it.each([
    ["{ nope", "app.json is not valid JSON"],
    ["[1]", "app.json is not valid JSON"],
  ])("refuses %s", (text, reason) => {
    expect(
      planAppLinkChange(
        { path: "app.json", kind: "expo", content: text },
        HOST,
      ),
    ).toEqual({
      path: "app.json",
      kind: "expo",
      status: "skip",
      reason,
    });
  });
});

describe("entitlements and manifests that cannot be patched", () => {
  it.each<[AppLinkFileKind, string, string]>([
    [
      "entitlements",
      "<plist><string>x</string></plist>",
      "No <dict> in the entitlements file",
    ],
    [
      "entitlements",
      `<dict><key>com.apple.developer.associated-domains</key><string>x</string></dict>`,
      "The associated domains entry looks broken",
    ],
    [
      "manifest",
      "<manifest><application/></manifest>",
      "No main activity in the manifest",
    ],
    [
      "manifest",
      '<activity><action android:name="android.intent.action.MAIN" />',
      "The main activity has no closing tag",
    ],
    [
      "expo-config",
      "export default {}",
      "This file is code. Add the lines from Set up yourself.",
    ],
  ])("%s: %s", (kind, content, reason) => {
    expect(planAppLinkChange({ path: "f", kind, content }, HOST)).toEqual({
      path: "f",
      kind,
      status: "skip",
      reason,
    });
  });

  it("never takes a reason for new content, even when it is longer than a tiny file", () => {
    expect(
      planAppLinkChange(
        { path: "f", kind: "entitlements", content: "<x/>" },
        HOST,
      ).status,
    ).toBe("skip");
  });

  it("turns an empty <dict/> into a dict holding the key", () => {
    const out = patchEntitlements("<plist>\n  <dict/>\n</plist>\n", HOST);
    expect(out).toBe(
      "<plist>\n  <dict>\n    <key>com.apple.developer.associated-domains</key>\n    <array>\n" +
        `      <string>applinks:${HOST}</string>\n    </array>\n  </dict>\n</plist>\n`,
    );
  });

  it("adds to an existing domains array before its closing line", () => {
    const text =
      "<dict>\n\t<key>com.apple.developer.associated-domains</key>\n\t<array>\n\t\t<string>applinks:a.example</string>\n\t</array>\n</dict>\n";
    expect(patchEntitlements(text, HOST)).toBe(
      "<dict>\n\t<key>com.apple.developer.associated-domains</key>\n\t<array>\n\t\t<string>applinks:a.example</string>\n" +
        `\t\t<string>applinks:${HOST}</string>\n\t</array>\n</dict>\n`,
    );
  });
});
