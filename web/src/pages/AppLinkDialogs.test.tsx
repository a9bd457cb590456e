import { fireEvent, render, screen } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { InstallAppLinksDialog } from "./AppLinkDialogs";

const golden = (name: string) =>
  readFileSync(join(__dirname, "golden", name), "utf8");
const HOST = "planner.talvoy.app";

afterEach(() => delete window.__TALVOY_BRIDGE__);

describe("Install app links", () => {
  it("plans every scanned file and writes only the changed ones", async () => {
    const writes: unknown[] = [];
    installFakeBridge({
      scan_app_link_files: () => [
        {
          path: "android/app/src/main/AndroidManifest.xml",
          kind: "manifest",
          content: golden("same-line.in.xml"),
        },
        {
          path: "ios/App/App.entitlements",
          kind: "entitlements",
          content: golden("no-key.out.entitlements"),
        },
        {
          path: "app.config.ts",
          kind: "expo-config",
          content: "export default {}",
        },
      ],
      write_app_link_files: (payload) => {
        writes.push(payload);
        return null;
      },
    });
    render(
      <InstallAppLinksDialog
        root="/home/me/planner"
        host={HOST}
        onClose={() => {}}
      />,
    );
    expect(await screen.findByText("Will add")).toBeTruthy();
    expect(screen.getByText("Already set")).toBeTruthy();
    expect(
      screen.getByText(
        "This file is code. Add the lines from Set up yourself.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Apply 1" }));
    expect(
      await screen.findByText(
        "Files changed. Build the app again to use the links.",
      ),
    ).toBeTruthy();
    expect(screen.getByText("Changed")).toBeTruthy();
    expect(writes).toEqual([
      {
        root: "/home/me/planner",
        files: [
          {
            path: "android/app/src/main/AndroidManifest.xml",
            content: golden("same-line.out.xml"),
          },
        ],
      },
    ]);
  });

  it("says when the folder holds nothing to patch", async () => {
    installFakeBridge({ scan_app_link_files: () => [] });
    render(<InstallAppLinksDialog root="/r" host={HOST} onClose={() => {}} />);
    expect(
      await screen.findByText(
        "No app.json, .entitlements or AndroidManifest.xml found. Use Set up instead.",
      ),
    ).toBeTruthy();
    expect(
      (screen.getByRole("button", { name: "Apply 0" }) as HTMLButtonElement)
        .disabled,
    ).toBe(true);
  });
});
