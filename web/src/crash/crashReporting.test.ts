import * as Sentry from "@sentry/browser";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createUiStore } from "../store/uiStore";
import {
  BOUNDARY_ERROR_EVENT,
  crashEnvironment,
  crashReportingOptions,
  reportCrash,
  startCrashReporting,
  trimBreadcrumb,
  type CrashSettings,
} from "./crashReporting";
import { scrubPaths, scrubText } from "./scrubPaths";

const DSN = "https://0a1b2c3d4e5f60718293a4b5c6d7e8f9@o1.ingest.sentry.io/42";

describe("web scrubbing rule", () => {
  it.each([
    ["/Users/owner/Library/Logs/app.log", "~/Library/Logs/app.log"],
    ["C:\\Users\\guest\\AppData\\x", "~\\AppData\\x"],
    ["open /Users/owner/a and /Users/guest/b", "open ~/a and ~/b"],
    ["C:\\Users\\my name\\x", "~\\x"],
    ["C:\\\\Users\\\\guest\\\\x", "~\\x"],
    ["/Users/a\\b/x", "~/x"],
    ["/home/alice/projects/app", "~/projects/app"],
    ["9:\\Users\\guest\\x then d:\\Users\\bob\\y", "9:\\Users\\guest\\x then ~\\y"],
    ["/var/home/John Smith/notes.txt", "/var~/notes.txt"],
    ["/Users/own er/x", "~/x"],
    ["/Users/owner and /Users/guest/b", "/Users/owner and ~/b"],
    ["file=%2Fhome%2Falice%2Fa.txt", "file=~%2Fa.txt"],
    ["%2fUsers%2fJohn%20Smith%2fx", "~%2fx"],
    ["%2Fhome%2Falice", "%2Fhome%2Falice"],
    ["/Users/owner", "/Users/owner"],
    ["/Users/ x/y", "/Users/ x/y"],
    ["/Users//x", "/Users//x"],
    ["nothing to hide", "nothing to hide"],
  ])("%s", (input, expected) => {
    expect(scrubText(input)).toBe(expected);
  });

  it("copies arrays and plain objects, keeps member names and leaves other values alone", () => {
    const input = { "/Users/owner/key/": ["/Users/owner/a/b", 1, null, true], nested: { path: "/home/x/y" } };
    const output = scrubPaths(input);
    expect(output).toEqual({ "/Users/owner/key/": ["~/a/b", 1, null, true], nested: { path: "~/y" } });
    expect(input.nested.path).toBe("/home/x/y");
    expect(scrubPaths(42)).toBe(42);
    expect(scrubPaths(undefined)).toBeUndefined();
  });
});

describe("web client options", () => {
  const settings: CrashSettings = { dsn: `  ${DSN}\n`, backendUrl: "https://talvoy-app.convex.cloud", productionDeployment: "talvoy-app" };

  it("uses the trimmed DSN, the fixed release and no personal data", () => {
    const options = crashReportingOptions(settings)!;
    expect(options).toMatchObject({
      dsn: DSN,
      release: "talvoy-desktop@0.4.0",
      environment: "production",
      dataCollection: { userInfo: false, cookies: false, httpHeaders: false, urlQueryParams: false },
    });
    expect(options.integrations).toEqual([expect.objectContaining({ name: "LinkedErrors" })]);
    expect(crashReportingOptions({ ...settings, dsn: "   " })).toBeNull();
  });

  it("reports nothing from a page driven by automation, whatever the build's DSN", async () => {
    const reload = async (webdriver: boolean) => {
      vi.resetModules();
      vi.stubGlobal("navigator", { ...navigator, webdriver });
      return (await import("./crashReporting")).crashReportingOptions();
    };
    try {
      expect(await reload(true)).toBeNull();
      expect(await reload(false)).not.toBeNull();
    } finally {
      vi.unstubAllGlobals();
      vi.resetModules();
    }
  });

  it("names the environment by the backend deployment", () => {
    expect(crashEnvironment("https://talvoy-app.convex.cloud", "talvoy-app")).toBe("production");
    expect(crashEnvironment("https://happy-otter-1.convex.cloud", "talvoy-app")).toBe("development");
  });

  it("drops the query of a breadcrumb's address", () => {
    expect(trimBreadcrumb({ category: "fetch", data: { url: "https://x.test/a?token=1&b=2", method: "GET" } })).toEqual({
      category: "fetch",
      data: { url: "https://x.test/a", method: "GET" },
    });
    const plain = { category: "ui.click", message: "button?" };
    expect(trimBreadcrumb(plain)).toBe(plain);
  });
});

interface SentEvent {
  exception: { values: { value: string }[] };
  user?: { id: string };
  tags?: object;
  environment: string;
  breadcrumbs: { data?: { url?: string } }[];
}

describe("started client", () => {
  const sent: SentEvent[] = [];
  let stop = () => {};

  afterEach(async () => {
    stop();
    await Sentry.close();
    sent.splice(0);
  });

  function start() {
    const store = createUiStore(null);
    const transport = (options: Parameters<typeof Sentry.createTransport>[0]) =>
      Sentry.createTransport(options, async (request) => {
        const lines = String(request.body).split("\n");
        for (let i = 1; i + 1 < lines.length; i += 2) {
          if (JSON.parse(lines[i]!).type === "event") sent.push(JSON.parse(lines[i + 1]!));
        }
        return { statusCode: 200 };
      });
    stop = startCrashReporting(store, { dsn: DSN, backendUrl: "https://dev-1.convex.cloud", productionDeployment: "talvoy-app", transport });
    return store;
  }

  it("sends scrubbed reports that carry the signed-in user, and none after sign-out", async () => {
    const store = start();
    Sentry.addBreadcrumb({ category: "fetch", data: { url: "https://api.test/v1/items?key=secret" } });
    store.getState().setUser({ id: "user-1" });
    reportCrash(new Error("cannot read /Users/owner/Projects/app/a.json"), "section");
    await Sentry.flush(2000);
    store.getState().setUser(null);
    reportCrash(new Error("later"));
    await Sentry.flush(2000);

    expect(sent).toHaveLength(2);
    const [first, second] = sent as [SentEvent, SentEvent];
    expect(first.exception.values[0]!.value).toBe("cannot read ~/Projects/app/a.json");
    expect(first.user).toEqual({ id: "user-1" });
    expect(first.tags).toEqual({ boundary: "section" });
    expect(first.environment).toBe("development");
    expect(first.breadcrumbs.map((b) => b.data?.url)).toContain("https://api.test/v1/items");
    expect(second.user ?? {}).toEqual({});  // the library sends no identity at all
  });

  it("reports what boundaries elsewhere announce on the window", async () => {
    start();
    window.dispatchEvent(new CustomEvent(BOUNDARY_ERROR_EVENT, { detail: { error: new Error("section failed"), boundary: "section" } }));
    await Sentry.flush(2000);
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ tags: { boundary: "section" } });
  });

  it("starts nothing without a DSN", () => {
    const init = vi.spyOn(console, "warn");
    stop = startCrashReporting(createUiStore(null), { dsn: "", backendUrl: "", productionDeployment: "talvoy-app" });
    expect(Sentry.getClient()).toBeUndefined();
    init.mockRestore();
  });
});
