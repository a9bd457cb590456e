import { describe, expect, it } from "vitest";
import type { AscVersionSummary } from "../native/types";
import { hasReleasedVersion, latestVersion, nextVersionString, versionFinding } from "./ascVersions";

const version = (id: string, versionString: string, state: string, editable = false): AscVersionSummary => ({
  id,
  versionString,
  platform: "IOS",
  state,
  editable,
});

describe("versions", () => {
  it.each([
    ["1.2", "1.3"],
    ["1.9", "1.10"],
    ["2", "3"],
    ["1.2.beta", "1.2.1"],
  ])("the version after %s is %s", (v, next) => expect(nextVersionString(v)).toBe(next));

  it("finds the latest version number by number", () => {
    const versions = [version("a", "1.10", "READY_FOR_SALE"), version("b", "1.9", "READY_FOR_SALE"), version("c", "1.10.0", "X")];
    expect(latestVersion(versions)?.id).toBe("a");
    expect(latestVersion([])).toBeNull();
  });

  it("knows a released app by its versions' states", () => {
    expect(hasReleasedVersion([version("a", "1.0", "PREPARE_FOR_SUBMISSION", true)])).toBe(false);
    expect(hasReleasedVersion([version("a", "1.0", "PENDING_DEVELOPER_RELEASE")])).toBe(true);
  });

  it("moves a project off a version in review to the only editable one", () => {
    const versions = [version("v1", "1.0", "WAITING_FOR_REVIEW"), version("v2", "1.1", "PREPARE_FOR_SUBMISSION", true)];
    expect(versionFinding(versions, { versionId: "v1" })).toEqual({ kind: "move", to: versions[1] });
    expect(versionFinding(versions, { versionId: "v2" })).toEqual({ kind: "ok" });
  });

  it("moves to a newer latest version when nothing is editable", () => {
    const versions = [version("v1", "1.0", "READY_FOR_SALE"), version("v2", "1.1", "WAITING_FOR_REVIEW")];
    expect(versionFinding(versions, { versionId: "v1" })).toMatchObject({ kind: "move", to: { id: "v2" } });
  });

  it("records the problem when the project is on the latest locked version", () => {
    const versions = [version("v1", "1.0", "READY_FOR_SALE"), version("v2", "1.1", "WAITING_FOR_REVIEW")];
    expect(versionFinding(versions, { versionId: "v2" })).toEqual({
      kind: "problem",
      problem: { version: "1.1", state: "waiting for review", editableCount: 0, latestVersion: "1.1", inFlight: null },
    });
  });

  it("names the version in flight, or a gone version, with several editable ones", () => {
    const versions = [
      version("v2", "1.1", "IN_REVIEW"),
      version("v3", "1.2", "PREPARE_FOR_SUBMISSION", true),
      version("v4", "1.3", "DEVELOPER_REJECTED", true),
    ];
    expect(versionFinding(versions, { versionId: "gone", versionString: "1.0" })).toEqual({
      kind: "problem",
      problem: {
        version: "1.0",
        state: "no longer available",
        editableCount: 2,
        latestVersion: "1.3",
        inFlight: { version: "1.1", state: "in review" },
      },
    });
  });
});
