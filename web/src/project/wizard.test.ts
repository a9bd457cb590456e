import { describe, expect, it } from "vitest";
import type { StoredObject } from "../uploads/r2Uploads";
import { createProject, type CreationDeps, type CreationInput } from "./wizardCreate";
import {
  collectImports,
  compareVersions,
  importCounts,
  latestVersion,
  nextVersion,
  storesReady,
  versionWarning,
  wizardSteps,
  type StoreLinks,
} from "./wizardModel";

describe("versions", () => {
  it.each([
    ["1.2", "1.10", -1],
    ["1.2.0", "1.2", 0],
    ["2", "1.9.9", 1],
    ["1.0.1", "1", 1],
  ])("%s against %s", (a, b, sign) => expect(compareVersions(a, b)).toBe(sign));

  it("finds the latest, prefills the next and warns without blocking", () => {
    const latest = latestVersion([{ versionString: "1.9" }, { versionString: "1.10" }, { versionString: "1.2.3" }]);
    expect(latest?.versionString).toBe("1.10");
    expect(nextVersion("1.10")).toBe("1.11");
    expect(versionWarning("1.10", "1.10")).toBe("Apple needs a version above 1.10");
    expect(versionWarning("1.10.1", "1.10")).toBeNull();
    const links = storeLinks({ asc: { on: true, credentialId: "c", appId: "a", createVersion: true, newVersion: "1.10", copyright: "© 2026 Brenvaltiko" } });
    expect(storesReady(links)).toBe(true);
  });
});

const storeLinks = (over: { targets?: string[]; asc?: Partial<StoreLinks["asc"]>; play?: Partial<StoreLinks["play"]> } = {}): StoreLinks => ({
  targets: over.targets ?? ["iphone-69-portrait"],
  asc: { on: false, createVersion: false, newVersion: "", copyright: "", ...over.asc },
  play: { on: false, packageName: "", ...over.play },
});

describe("steps", () => {
  it.each([
    ["no links", storeLinks(), undefined, ["app", "brief", "stores"]],
    ["App Store complete", storeLinks({ asc: { on: true, credentialId: "c", appId: "a", versionId: "v" } }), "1.0", ["app", "brief", "stores", "screenshots"]],
    ["new version takes the latest as source", storeLinks({ asc: { on: true, credentialId: "c", appId: "a", createVersion: true } }), "1.0", ["app", "brief", "stores", "screenshots"]],
    ["new version without any existing", storeLinks({ asc: { on: true, credentialId: "c", appId: "a", createVersion: true } }), undefined, ["app", "brief", "stores"]],
    ["App Store link without an App Store device", storeLinks({ targets: ["play-phone"], asc: { on: true, credentialId: "c", appId: "a", versionId: "v" } }), "1.0", ["app", "brief", "stores"]],
    ["Google Play complete", storeLinks({ targets: ["play-phone"], play: { on: true, credentialId: "g", packageName: "com.x" } }), undefined, ["app", "brief", "stores", "screenshots"]],
  ])("%s", (_label, links, latest, steps) => expect(wizardSteps(links, latest)).toEqual(steps));

  it("needs a device and complete links to continue", () => {
    expect(storesReady(storeLinks({ targets: [] }))).toBe(false);
    expect(storesReady(storeLinks({ asc: { on: true, credentialId: "c", appId: "a", createVersion: true, newVersion: "1.x", copyright: "c" } }))).toBe(false);
    expect(storesReady(storeLinks({ play: { on: true, credentialId: "g", packageName: "  " } }))).toBe(false);
  });
});

describe("imports", () => {
  it("takes the project's language, else the fullest one, sorted and capped", () => {
    const asc = [
      { displayType: "APP_IPHONE_67", downloadUrl: "u2", locale: "de-DE", fileName: "b.png", width: 1290, height: 2796, order: 2 },
      { displayType: "APP_IPHONE_67", downloadUrl: "u1", locale: "de-DE", fileName: "a.png", width: 1290, height: 2796, order: 1 },
      { displayType: "APP_IPHONE_67", downloadUrl: null, locale: "en-US", fileName: "c.png", width: 1290, height: 2796, order: 1 },
      { displayType: "APP_IPAD_PRO_3GEN_129", downloadUrl: "u3", locale: "en-US", fileName: "d.png", width: 2064, height: 2752, order: 1 },
    ];
    const play = Array.from({ length: 9 }, (_, i) => ({ imageType: "phoneScreenshots", url: `p${i}`, locale: "en-US", order: i }));
    const sets = collectImports(["iphone-69-portrait", "ipad-13-portrait", "play-phone", "play-tv"], "en-US", asc, play);
    expect(sets["iphone-69-portrait"]!.locale).toBe("de-DE");
    expect(sets["iphone-69-portrait"]!.shots.map((s) => s.fileName)).toEqual(["a.png", "b.png"]);
    expect(sets["play-phone"]!.shots[0]).toMatchObject({ fileName: "en-US-phoneScreenshots-1.png", width: 1080, height: 1920 });
    const counts = importCounts(["iphone-69-portrait", "play-phone", "play-tv"], sets).map((c) => [c.target.id, c.count, c.locale]);
    expect(counts).toEqual([
      ["iphone-69-portrait", 2, "de-DE"],
      ["play-phone", 8, "en-US"],
      ["play-tv", 0, undefined],
    ]);
  });
});

function recorder(options: { failAt?: string; abortError?: string } = {}) {
  const log: string[] = [];
  let n = 0;
  const deps: CreationDeps = {
    async mutation(name, args) {
      log.push(name);
      if (name === options.failAt) throw new Error(`${name} failed`);
      if (name === "projects:abortCreate" && options.abortError) throw new Error(options.abortError);
      if (name === "projects:create") return "p1";
      if (name === "assets:register") return `asset-${++n}`;
      if (name === "designs:create") {
        const doc = args.document as { artboards: { id: string }[] };
        return { designId: `d-${n}`, artboards: doc.artboards.map((a, i) => ({ documentId: a.id, artboardId: `ab-${i}`, revision: 1 })) };
      }
      return null;
    },
    commands: {
      createAscVersion: async () => (log.push("create_asc_version"), { id: "v2", versionString: "1.3", platform: "IOS", state: "PREPARE_FOR_SUBMISSION", editable: true }),
      bindAscProject: async () => (log.push("bind_asc_project"), null),
      downloadAscScreenshot: async (i) => (log.push(`download_asc_screenshot ${(i as { url: string }).url}`), (i as { url: string }).url === "bad" ? (null as never) : "iVBORw0KGgo="),
      downloadPlayImage: async () => (log.push("download_play_image"), "iVBORw0KGgo="),
      testPlayConnection: async () => (log.push("test_play_connection"), { packageName: "com.example.garden", name: "Garden", defaultLanguage: "en-US" }),
      bindPlayProject: async () => (log.push("bind_play_project"), null),
    },
    upload: async (_p, fileName): Promise<StoredObject> => {
      log.push(`upload ${fileName}`);
      return { objectKey: `k/${fileName}`, fileName, mimeType: "image/png", size: 10, checksum: "c", thumbnail: { objectKey: "t", size: 2 } };
    },
    now: () => 1000,
    randomId: () => "local-id",
  };
  return { log, deps };
}

const base: CreationInput = {
  native: true,
  workspaceId: "w1",
  name: " Garden ",
  summary: "",
  primaryLocale: "en-US",
  targets: ["iphone-69-portrait"],
  aiBrief: null,
  folder: null,
  asc: null,
  play: null,
  imports: null,
  framesOn: false,
};
const shot = (url: string, order: number) => ({ store: "apple" as const, locale: "en-US", fileName: `${url}.png`, url, width: 1290, height: 2796, order });

describe("creation", () => {
  it("App Store with a new version and an import, frames off, two devices", async () => {
    const { log, deps } = recorder();
    const project = await createProject(
      {
        ...base,
        targets: ["ipad-13-portrait", "iphone-69-portrait"],
        folder: { name: "garden", path: "/src/garden" },
        asc: { credentialId: "c", appId: "a", appName: "Garden", bundleId: "com.g", createVersion: true, newVersion: "1.3", copyright: "© 2026", versionString: "1.2", versionId: "v1" },
        imports: {
          "iphone-69-portrait": { locale: "en-US", shots: [shot("s1", 1), shot("bad", 2)] },
          "ipad-13-portrait": { locale: "en-US", shots: [shot("t1", 1)] },
        },
      },
      deps,
    );
    expect(log).toEqual([
      "projects:create",
      "create_asc_version",
      "bind_asc_project",
      "projects:bindAsc",
      "download_asc_screenshot s1",
      "upload s1.png",
      "assets:register",
      "download_asc_screenshot bad",
      "designs:create",
      "download_asc_screenshot t1",
      "upload t1.png",
      "assets:register",
      "designs:create",
      "projects:setLocalFolder",
    ]);
    expect(project).toMatchObject({ id: "p1", name: "Garden", ascVersionId: "v2", ascVersionString: "1.3", documentHydrated: true, folderPath: "/src/garden" });
    expect(Object.values(project.cloudArtboards!)).toEqual([{ artboardId: "ab-0", revision: 1 }]);
  });

  it("names designs for frames off and on", async () => {
    const names = async (framesOn: boolean) => {
      const { deps } = recorder();
      const seen: string[] = [];
      const mutation = deps.mutation;
      deps.mutation = async (name, args) => {
        if (name === "designs:create") seen.push(String(args.name));
        return mutation(name, args);
      };
      await createProject(
        {
          ...base,
          framesOn,
          targets: ["iphone-69-portrait", "ipad-13-portrait"],
          asc: { credentialId: "c", appId: "a", appName: "G", bundleId: "b", createVersion: false, newVersion: "", copyright: "", versionId: "v1", versionString: "1.2" },
          imports: { "iphone-69-portrait": { locale: "en-US", shots: [shot("s1", 1)] }, "ipad-13-portrait": { locale: "en-US", shots: [shot("t1", 1)] } },
        },
        deps,
      );
      return seen;
    };
    expect(await names(false)).toEqual(["Current iPhone Dynamic Island (large) screenshots", 'Current iPad 13" screenshots']);
    expect(await names(true)).toEqual(["Midnight Focus", 'Midnight Focus - iPad 13"']);
  });

  it("Google Play only", async () => {
    const { log, deps } = recorder();
    const project = await createProject({ ...base, targets: ["play-phone"], summary: "A garden planner for busy people.", play: { credentialId: "g", packageName: " com.example.garden " } }, deps);
    expect(log).toEqual(["projects:create", "designs:create", "test_play_connection", "bind_play_project", "projects:bindPlay"]);
    expect(project).toMatchObject({ playPackageName: "com.example.garden", playAppName: "Garden", brief: { tone: "confident", features: [] } });
  });

  it.each([
    ["abort works", undefined, ["projects:create", "designs:create", "projects:abortCreate"]],
    ["abort not allowed", "ABORT_CREATE_NOT_ALLOWED: created too long ago", ["projects:create", "designs:create", "projects:abortCreate", "projects:remove"]],
    ["abort fails otherwise", "Network down", ["projects:create", "designs:create", "projects:abortCreate"]],
  ])("undoes a failed creation: %s", async (_label, abortError, expected) => {
    const { log, deps } = recorder({ failAt: "designs:create", abortError });
    await expect(createProject(base, deps)).rejects.toThrow("designs:create failed");
    expect(log).toEqual(expected);
  });

  it("makes no backend call outside the desktop application; fails without the workspace inside it", async () => {
    const { log, deps } = recorder();
    expect((await createProject({ ...base, native: false, workspaceId: null }, deps)).id).toBe("local-id");
    await expect(createProject({ ...base, workspaceId: null }, deps)).rejects.toThrow("Your cloud workspace is still loading. Please try again.");
    expect(log).toEqual([]);
  });
});
