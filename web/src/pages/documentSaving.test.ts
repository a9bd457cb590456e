import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  PAGE_CONFLICT_MESSAGE,
  PAGE_MAX_BYTES,
  PageSaver,
  documentPublishButton,
  looksLikeHtml,
  type DocumentPublishInput,
  type PageSaveRequest,
} from "./documentSaving";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("document saving", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves a record's cleaned text once, 700 ms after loading it", async () => {
    const sent: PageSaveRequest[] = [];
    const saver = new PageSaver(
      {
        send: async (r) => (sent.push(r), r.expectedRevision + 1),
        onChange: () => {},
      },
      "Privacy Policy",
    );
    saver.load(
      { kind: "privacy", markdown: "a\u0014b", revision: 3 },
      "Privacy Policy",
    );
    expect(saver.draft).toEqual({ title: "Privacy Policy", markdown: "a-b" });
    expect(saver.state).toBe("dirty");
    await vi.advanceTimersByTimeAsync(699);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([
      { expectedRevision: 3, title: "Privacy Policy", markdown: "a-b" },
    ]);
    expect(saver.state).toBe("saved");
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent).toHaveLength(1);
  });

  it("follows two edits made during a running save with exactly one more save", async () => {
    const answers: ReturnType<typeof deferred<number>>[] = [];
    const sent: PageSaveRequest[] = [];
    const saver = new PageSaver(
      {
        send: (r) => {
          sent.push(r);
          answers.push(deferred<number>());
          return answers.at(-1)!.promise;
        },
        onChange: () => {},
      },
      "Terms",
    );
    saver.edit({ markdown: "one" });
    await vi.advanceTimersByTimeAsync(700);
    expect(saver.state).toBe("saving");
    saver.edit({ markdown: "two" });
    saver.edit({ markdown: "three" });
    const flushed = saver.save();
    answers[0]!.resolve(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.map((r) => r.markdown)).toEqual(["one", "three"]);
    answers[1]!.resolve(2);
    await flushed;
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent).toHaveLength(2);
    expect(saver.state).toBe("saved");
    expect(sent[1]!.expectedRevision).toBe(1);
  });

  it("stops at a revision conflict with the reload message and keeps the draft", async () => {
    const saver = new PageSaver(
      {
        send: async () => {
          throw new Error("REVISION_CONFLICT: the page is at revision 4");
        },
        onChange: () => {},
      },
      "Support",
    );
    saver.edit({ markdown: "mine" });
    await vi.advanceTimersByTimeAsync(700);
    expect(saver.state).toBe("error");
    expect(saver.message).toBe(PAGE_CONFLICT_MESSAGE);
    expect(saver.draft.markdown).toBe("mine");
    // A newer record does not replace unsaved work.
    saver.load({ kind: "support", markdown: "theirs", revision: 4 }, "Support");
    expect(saver.draft.markdown).toBe("mine");
  });

  it("sends a pending synced hash once and keeps one set during the save", async () => {
    const sent: PageSaveRequest[] = [];
    const saver = new PageSaver(
      { send: async (r) => (sent.push(r), 1), onChange: () => {} },
      "x",
    );
    saver.pendingHash = "aaaa";
    saver.edit({ markdown: "pulled" });
    await vi.advanceTimersByTimeAsync(700);
    expect(sent[0]!.syncedHash).toBe("aaaa");
    expect(saver.pendingHash).toBeUndefined();
  });

  it("refuses a page above 400 KB with the reason, counting UTF-8 bytes, and saves it once shortened", async () => {
    const sent: PageSaveRequest[] = [];
    const saver = new PageSaver(
      { send: async (r) => (sent.push(r), 1), onChange: () => {} },
      "x",
    );
    // 400 KB exactly fits; one more byte, or the same count of two-byte letters, does not.
    saver.edit({ markdown: "a".repeat(PAGE_MAX_BYTES) });
    await vi.advanceTimersByTimeAsync(700);
    expect(sent).toHaveLength(1);
    for (const markdown of [
      "a".repeat(PAGE_MAX_BYTES + 1),
      "ä".repeat(PAGE_MAX_BYTES / 2 + 1),
    ]) {
      saver.edit({ markdown });
      await vi.advanceTimersByTimeAsync(700);
      expect(saver.state).toBe("error");
      expect(saver.message).toBe(
        "This page is too large to save (401 KB). A page can hold at most 400 KB of text; shorten it to save it again.",
      );
    }
    saver.edit({ markdown: "x".repeat(5 * 1024 * 1024) });
    await vi.advanceTimersByTimeAsync(700);
    expect(saver.message).toContain("(5.0 MB)");
    expect(sent).toHaveLength(1);
    expect(saver.hasUnsavedWork()).toBe(true);
    saver.edit({ markdown: "short" });
    await vi.advanceTimersByTimeAsync(700);
    expect(sent.at(-1)!.markdown).toBe("short");
    expect(saver.state).toBe("saved");
  });
});

describe("document publish button", () => {
  const base: DocumentPublishInput = {
    page: { kind: "privacy", markdown: "Hi [Company name]", revision: 2 },
    draft: { title: "Privacy Policy", markdown: "Hi [Company name]" },
    revision: 2,
    state: "saved",
    variables: [{ name: "Company name", value: "Acme" }],
    locale: "en-US",
  };
  it.each<
    [string, Partial<DocumentPublishInput>, string, boolean, string | undefined]
  >([
    ["ready", {}, "Publish", false, undefined],
    [
      "a blank left",
      { variables: [{ name: "Company name", value: "  " }] },
      "Publish",
      true,
      "Fill in: Company name",
    ],
    [
      "footnotes only",
      {
        draft: {
          title: "Privacy Policy",
          markdown: "Hi [Company name].[^1]\n\n[^1]: A note.",
        },
      },
      "Publish",
      false,
      undefined,
    ],
    [
      "not saved",
      { state: "dirty" },
      "Publish",
      true,
      "Wait until the page is saved",
    ],
    [
      "never saved",
      { revision: 0 },
      "Publish",
      true,
      "Wait until the page is saved",
    ],
    [
      "blank page",
      { draft: { title: "t", markdown: "  " } },
      "Publish",
      true,
      "Wait until the page is saved",
    ],
    [
      "published and unchanged",
      {
        page: {
          ...base.page!,
          published: true,
          publishedMarkdown: "Hi Acme",
          publishedTitle: "Privacy Policy",
        },
      },
      "Unpublish",
      false,
      undefined,
    ],
    [
      "published, value filled since",
      {
        page: {
          ...base.page!,
          published: true,
          publishedMarkdown: "Hi [Company name]",
        },
      },
      "Republish",
      false,
      undefined,
    ],
    [
      "published, title changed",
      {
        page: {
          ...base.page!,
          published: true,
          publishedMarkdown: "Hi Acme",
          publishedTitle: "Old",
        },
      },
      "Republish",
      false,
      undefined,
    ],
    [
      "published at another revision, text unknown",
      {
        page: { ...base.page!, published: true, publishedRevision: 1 },
        state: "dirty",
      },
      "Republish",
      true,
      "Wait until the page is saved",
    ],
  ])("%s", (_, change, label, disabled, tooltip) => {
    const button = documentPublishButton({ ...base, ...change });
    expect([button.label, button.disabled, button.tooltip]).toEqual([
      label,
      disabled,
      tooltip,
    ]);
  });
});

describe("imported files", () => {
  it.each([
    ["policy.md", "# Policy\n\nText", false],
    ["policy.html", "# Policy", true],
    ["policy.HTM", "plain", true],
    ["policy.md", "Intro\n<div class=x>body</div>", true],
    ["policy.md", "See <a href='x'>here</a>", true],
    ["policy.md", "</P>", true],
    ["policy.md", "<pre>code</pre> and <abbr>x</abbr>", false],
  ])("%s with %j is HTML: %s", (name, content, html) => {
    expect(looksLikeHtml(name, content)).toBe(html);
  });
});
