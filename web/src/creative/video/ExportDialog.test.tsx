import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { ExportDialog } from "./ExportDialog";
import type { CreativeVideoDocument } from "../videoDocument";
import type { VideoStore } from "./editorDocument";

describe("the Export video dialog", () => {
  it("shows the library switch's label beside it", () => {
    const film = { width: 1920, height: 1080, fps: 30, scenes: [], posterTime: 0 } as unknown as CreativeVideoDocument;
    render(
      <ExportDialog
        store={"play" as VideoStore}
        film={film}
        languages={["en-US"]}
        chosen={["en-US"]}
        library
        playhead={0}
        busy={false}
        progress={0}
        jobRunning={false}
        onChosen={() => {}}
        onLibrary={() => {}}
        onPoster={() => {}}
        onExport={() => {}}
        onCancel={() => {}}
        onClose={() => {}}
      />,
    );
    expect(screen.getByRole("switch", { name: "Also save to Talvoy library" }).textContent).toBe("Also save to Talvoy library");
  });
});
