import { describe, expect, it } from "vitest";
import { artboard, design, imageLayer, textLayer, run } from "../../shared/design/testFixtures";
import type { Artboard, Element } from "../../shared/design/schema";
import { BaseCache } from "./baseCache";
import { canonicalJson, mergeArtboard, mergeRemote, type LocalState, type RemoteSnapshot } from "./merge";

const text = (id: string, x = 0): Element => textLayer([run("Hi")], { id, transform: { x, y: 0, width: 100, height: 50, rotation: 0, opacity: 1 } });
const board = (elements: Element[], revision = 1, extra: Partial<Artboard> = {}): Artboard => ({ ...artboard("a1", "One", elements), revision, ...extra });
const ids = (a: Artboard | null) => a?.elements.map((e) => e.id);

describe("three-way merge of an artboard", () => {
  it("reads missing and null alike and ignores key order", () => {
    expect(canonicalJson({ b: 1, a: undefined, c: [undefined] })).toBe(canonicalJson({ c: [null], b: 1 }));
    expect(canonicalJson(undefined)).toBe("null");
  });

  const B = board([text("e1"), text("e2"), text("e3")], 4);
  it.each([
    ["different elements merge", board([text("e1", 50), text("e2"), text("e3")], 5), board([text("e1"), text("e2", 70), text("e3")], 6), ["e1", "e2", "e3"]],
    ["a deletion with no change on the other side deletes", board([text("e1"), text("e3")], 5), board([text("e1"), text("e2"), text("e3", 9)], 5), ["e1", "e3"]],
    ["an element added on each side keeps both next to their neighbours", board([text("e1"), text("n1"), text("e2"), text("e3")], 5), board([text("e1"), text("e2"), text("e3"), text("n2")], 5), ["e1", "n1", "e2", "e3", "n2"]],
    ["one side's reorder wins", board([text("e3"), text("e1"), text("e2")], 5), board([text("e1"), text("e2", 8), text("e3")], 5), ["e3", "e1", "e2"]],
  ])("%s", (_, local, remote, order) => {
    const merged = mergeArtboard(B, local, remote);
    expect(ids(merged)).toEqual(order);
    expect(merged!.revision).toBe(Math.max(local.revision, remote.revision) + 1);
  });

  it("keeps each side's change to a different element", () => {
    const merged = mergeArtboard(B, board([text("e1", 50), text("e2"), text("e3")], 5), board([text("e1"), text("e2", 70), text("e3")], 6))!;
    expect(merged.elements.map((e) => e.transform.x)).toEqual([50, 70, 0]);
  });

  it.each([
    ["the same element changed differently", board([text("e1", 1), text("e2"), text("e3")]), board([text("e1", 2), text("e2"), text("e3")])],
    ["a change against a deletion", board([text("e1", 1), text("e2"), text("e3")]), board([text("e2"), text("e3")])],
    ["two different reorders", board([text("e2"), text("e1"), text("e3")]), board([text("e1"), text("e3"), text("e2")])],
    ["a field changed differently", board(B.elements, 5, { name: "Left" }), board(B.elements, 5, { name: "Right" })],
  ])("fails on %s", (_, local, remote) => {
    expect(mergeArtboard(B, local, remote)).toBeNull();
  });
});

describe("merging a remote snapshot", () => {
  const base = new BaseCache();
  const stored = board([text("e1"), text("e2")], 3);
  base.put("a1", 3, stored);
  const local = (artboards: Artboard[], dirty: string[] = [], bindings: LocalState["bindings"] = { a1: { artboardId: "row1", revision: 3 } }): LocalState => ({
    document: design(artboards),
    bindings,
    shelfRevision: 0,
    dirty: new Set(dirty),
    base: (id, revision) => base.get(id, revision),
  });
  const remote = (artboards: { artboard: Artboard; revision: number }[]): RemoteSnapshot => ({
    rows: artboards.map(({ artboard: a, revision }) => ({ rowId: `row${a.id.slice(1)}`, revision, artboard: a })),
    shelf: { elements: [], revision: 0 },
    shelfRevision: 0,
  });

  it("merges a dirty artboard with a newer row and binds the new revision", () => {
    const result = mergeRemote(
      local([board([text("e1", 40), text("e2")], 3)], ["a1"]),
      remote([{ artboard: board([text("e1"), text("e2", 90)], 4), revision: 4 }]),
    );
    expect(result).toMatchObject({ changed: true, conflicts: [], bindings: { a1: { artboardId: "row1", revision: 4 } } });
    expect(result.document.artboards[0]!.elements.map((e) => e.transform.x)).toEqual([40, 90]);
    expect(result.document.artboards[0]!.revision).toBe(5);
  });

  it("leaves the state alone for the echo of its own save", () => {
    const mine = board([text("e1")], 3);
    const result = mergeRemote(local([mine]), remote([{ artboard: mine, revision: 3 }]));
    expect(result.changed).toBe(false);
  });

  it("reports a conflict for the same element edited on both sides", () => {
    const result = mergeRemote(local([board([text("e1", 7), text("e2")], 3)], ["a1"]), remote([{ artboard: board([text("e1", 5), text("e2")], 4), revision: 4 }]));
    expect(result).toMatchObject({ changed: false, conflicts: ["a1"] });
  });

  it("reports a conflict when the bound revision has left the base cache", () => {
    const cache = new BaseCache();
    for (let r = 3; r <= 9; r++) cache.put("a1", r, stored);
    const state = { ...local([board([text("e1", 7), text("e2")], 3)], ["a1"]), base: (id: string, rev: number) => cache.get(id, rev) };
    const result = mergeRemote(state, remote([{ artboard: board([text("e1"), text("e2", 5)], 10), revision: 10 }]));
    expect(result).toMatchObject({ changed: false, conflicts: ["a1"] });
  });

  it("drops the oldest revisions beyond six", () => {
    const cache = new BaseCache();
    for (let r = 1; r <= 8; r++) cache.put("a1", r, stored);
    expect([1, 2, 3, 8].map((r) => cache.get("a1", r) !== undefined)).toEqual([false, false, true, true]);
  });

  it("keeps a dirty artboard deleted remotely as a conflict and lets a clean one go", () => {
    const other = { ...board([imageLayer("p", "x")], 2), id: "a2" };
    const bindings = { a1: { artboardId: "row1", revision: 3 }, a2: { artboardId: "row2", revision: 2 } };
    const rows = remote([{ artboard: other, revision: 2 }]);
    const dirty = mergeRemote(local([stored, other], ["a1"], bindings), rows);
    expect(dirty).toMatchObject({ changed: false, conflicts: ["a1"] });

    const clean = mergeRemote(local([stored, other], [], bindings), rows);
    expect(clean.changed).toBe(true);
    expect(clean.document.artboards.map((a) => a.id)).toEqual(["a2"]);
    expect(clean.bindings).toEqual({ a2: bindings.a2 });
  });

  it("keeps an artboard created locally and not stored yet at its place", () => {
    const fresh = { ...board([]), id: "new" };
    const result = mergeRemote(local([fresh, stored]), remote([{ artboard: stored, revision: 3 }]));
    expect(result.document.artboards.map((a) => a.id)).toEqual(["new", "a1"]);
  });

  it("takes a newer shelf unless the local one is dirty", () => {
    const snapshot = { ...remote([{ artboard: stored, revision: 3 }]), shelf: { elements: [text("s1")], revision: 2 }, shelfId: "shelf_1", shelfRevision: 2 };
    expect(mergeRemote(local([stored]), snapshot)).toMatchObject({ changed: true, shelf: { shelfId: "shelf_1", revision: 2 } });
    expect(mergeRemote(local([stored], ["shelf"]), snapshot)).toMatchObject({ changed: false, conflicts: ["shelf"] });
  });
});
