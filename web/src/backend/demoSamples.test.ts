import { describe, expect, it } from "vitest";
import { sampleProjectRecords } from "./demoBackend";
import { answerDemoCommand } from "../native/demoCommands";
import { createDemoBackend } from "../native/demoBackend";
import { sampleAppleRelease } from "../native/demoSamples";

describe("the demonstration's sample data", () => {
  it("has sample assistants connected and their recent work in the journal", async () => {
    const status = (await answerDemoCommand("mcp_status", {})) as { connections: { name: string; connected: boolean; setupOk: boolean }[] };
    expect(status.connections.map((c) => [c.name, c.connected, c.setupOk])).toEqual([
      ["Claude Code", true, true],
      ["Codex", false, true],
    ]);
    const journal = (await answerDemoCommand("mcp_journal", { entry: null })) as { summary: string; projectId: string; status: string }[];
    expect(journal.length).toBeGreaterThan(0);
    const projects = new Set(sampleProjectRecords().map((p) => p._id));
    expect(journal.every((r) => projects.has(r.projectId) && r.status === "completed")).toBe(true);
  });

  it("prepares the same App Store version in Stores as in Builds", async () => {
    const versions = await createDemoBackend().listAscVersions({ credentialId: "c", appId: "a" });
    const editable = versions.filter((v) => v.editable).map((v) => v.versionString);
    expect(editable).toEqual([sampleAppleRelease(0).current!.versionString]);
    expect(sampleProjectRecords().find((p) => p.name === "Habit Garden")?.ascVersionString).toBe("1.4.0");
  });

  it("shows the Google Play-only sample on Google Play, and the desktop one on its installer", () => {
    const samples = sampleProjectRecords();
    const lumen = samples.find((p) => p.name === "Lumen Reader")!;
    expect([lumen.sampleStore, lumen.sampleMediaMode, lumen.ascAppId]).toEqual(["google_play", "play-screenshots", undefined]);
    expect(samples.find((p) => p.name === "Studio Timer")?.sampleMediaMode).toBe("installer");
  });
});
