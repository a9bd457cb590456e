import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BackendContext } from "../../../backend/hooks";
import { createFakeBackend } from "../../../backend/fakeBackend";
import { AssetsPanel } from "./AssetsPanel";

afterEach(cleanup);

describe("deleting an asset from the assets panel", () => {
  it("reads the asset's uses first when the live list has not arrived, and refuses one a video uses", async () => {
    let usageReads = 0;
    const backend = createFakeBackend({
      queries: {
        "assets:listEditorAssets": () => [{ assetId: "clip", kind: "image", fileName: "clip.png", url: "data:,", createdAt: 1 }],
        "assets:hasStoreImages": () => false,
        // The panel's live list never answers; a direct read does.
        "assetUsage:byProject": () => (++usageReads === 1 ? new Promise(() => {}) : [{ assetId: "clip", uses: [{ place: "video", label: "Video · Promo" }] }]),
      },
      mutations: { "assets:remove": () => null },
    });
    render(
      <BackendContext.Provider value={backend}>
        <AssetsPanel
          projectId="p1"
          initialTab="image"
          context={{ mockupSelected: false, targetHasFrame: false, artboardFits: true }}
          layersShowing={() => 0}
          onAction={() => {}}
          onDrop={() => {}}
          onDragOver={() => {}}
          onDragEnd={() => {}}
          onUploadedScreenshots={() => {}}
          onClose={() => {}}
        />
      </BackendContext.Provider>,
    );
    fireEvent.click(await screen.findByRole("button", { name: "More for clip.png" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("A video uses this file. Remove it from the video first."));
    expect(backend.calls.some((c) => c.name === "assets:remove")).toBe(false);
  });
});
