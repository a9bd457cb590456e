import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { artboard, design, imageLayer } from "../../shared/design/testFixtures";
import { useDocumentAssetUrls } from "./useDocumentAssetUrls";

type Answer = (assetIds: string[]) => Promise<unknown>;

function backendAnswering(answer: Answer) {
  const asked: string[][] = [];
  const backend = {
    query: (<T,>(_name: unknown, args: { assetIds: string[] }) => {
      asked.push(args.assetIds);
      return answer(args.assetIds) as Promise<T>;
    }) as never,
  };
  return { backend, asked };
}

const docUsing = (...ids: string[]) => design([artboard("a", "A", ids.map((id, i) => imageLayer(`e${i}`, id)))]);
const listed = [{ assetId: "own", url: "https://cdn/own.png" }];

describe("addresses of the design's pictures", () => {
  it("asks by id for what the asset list lacks, in batches of 50, and reads both answer shapes", async () => {
    const ids = Array.from({ length: 120 }, (_, i) => `x${String(i).padStart(3, "0")}`);
    const { backend, asked } = backendAnswering(async (batch) =>
      batch[0] === "x000" ? batch.map((assetId) => ({ assetId, url: `https://cdn/${assetId}.png` })) : Object.fromEntries(batch.map((id) => [id, id === "x119" ? null : `https://cdn/${id}.png`])),
    );
    const { result } = renderHook(() => useDocumentAssetUrls(backend, listed, docUsing("own", "builtin:star", ...ids), true));
    await waitFor(() => expect(result.current.x118).toBe("https://cdn/x118.png"));
    expect(asked.map((batch) => batch.length)).toEqual([50, 50, 20]);
    expect(asked.flat()).not.toContain("own");
    expect(result.current.own).toBe("https://cdn/own.png");
    expect(result.current.x000).toBe("https://cdn/x000.png");
    expect(result.current).not.toHaveProperty("x119");
  });

  it("waits until the design is ready, keeps answered addresses while asking again, and survives a failing answer", async () => {
    let release: (value: unknown) => void = () => undefined;
    let fail = false;
    const { backend, asked } = backendAnswering((batch) =>
      fail ? Promise.reject(new Error("offline")) : batch.includes("b") ? new Promise((resolve) => (release = resolve)) : Promise.resolve({ a: "https://cdn/a.png" }),
    );
    const { result, rerender } = renderHook(({ doc, ready }) => useDocumentAssetUrls(backend, listed, doc, ready), {
      initialProps: { doc: docUsing("a"), ready: false },
    });
    expect(asked).toEqual([]);
    rerender({ doc: docUsing("a"), ready: true });
    await waitFor(() => expect(result.current.a).toBe("https://cdn/a.png"));

    rerender({ doc: docUsing("a", "b"), ready: true });
    expect(asked.at(-1)).toEqual(["a", "b"]);
    expect(result.current.a).toBe("https://cdn/a.png");
    await act(async () => release({ a: "https://cdn/a.png", b: "https://cdn/b.png" }));
    expect(result.current.b).toBe("https://cdn/b.png");

    fail = true;
    rerender({ doc: docUsing("a", "b", "c"), ready: true });
    await act(async () => undefined);
    expect(result.current).toEqual({ own: "https://cdn/own.png", a: "https://cdn/a.png", b: "https://cdn/b.png" });
  });

  it("keeps the same record while a listing comes again with the same addresses, so the canvas is not rebuilt", () => {
    const { backend } = backendAnswering(async () => ({}));
    const doc = docUsing("own");
    const { result, rerender } = renderHook(({ assets }) => useDocumentAssetUrls(backend, assets, doc, true), { initialProps: { assets: listed } });
    const first = result.current;
    rerender({ assets: [{ assetId: "own", url: "https://cdn/own.png" }] });
    expect(result.current).toBe(first);
    rerender({ assets: [{ assetId: "own", url: "https://cdn/own-2.png" }] });
    expect(result.current).toEqual({ own: "https://cdn/own-2.png" });
    rerender({ assets: [{ assetId: "own", url: "https://cdn/own-2.png" }, { assetId: "more", url: "https://cdn/more.png" }] });
    expect(result.current.more).toBe("https://cdn/more.png");
  });
});
