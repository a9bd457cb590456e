// A stand-in for the desktop shell's bridge, installed before any module of the interface loads,
// so the Pages section runs as inside the application with the app's folder linked: the folder
// holds a privacy policy file edited since the last sync and the two files app links patch.
import entitlements from "../../src/pages/golden/no-key.in.entitlements?raw";
import manifest from "../../src/pages/golden/same-line.in.xml?raw";
import { composeFile, composeHeader } from "../../src/pages/pageFileSync";

export const FOLDER = "/home/user/garden";
export const POLICY_PATH = "docs/privacy.md";
/** The text both sides held when they were last in step. */
export const SYNCED_POLICY =
  "# Privacy Policy\n\nHabit Garden keeps your habits on this device.\n";
/** The page's text, changed in Talvoy since then. */
export const PAGE_POLICY = `${SYNCED_POLICY}\nContact us at [YOUR SUPPORT EMAIL].\n`;
const FILE_POLICY = `${SYNCED_POLICY}\nReminders are scheduled on the device; nothing leaves it.\n`;

const files: Record<string, string> = {
  [POLICY_PATH]: composeFile(
    composeHeader("Privacy Policy", "Habit Garden", []),
    FILE_POLICY,
  ),
};

const answers: Record<string, (payload: Record<string, unknown>) => unknown> = {
  read_project_file: ({ path }) => {
    const content = files[String(path)];
    return content === undefined
      ? { exists: false, content: null }
      : { exists: true, content };
  },
  scan_app_link_files: () => [
    {
      path: "ios/Runner/Runner.entitlements",
      kind: "entitlements",
      content: entitlements,
    },
    {
      path: "android/app/src/main/AndroidManifest.xml",
      kind: "manifest",
      content: manifest,
    },
  ],
};

declare global {
  interface Window {
    /** The commands the page sent, in order. */
    bridgeCalls: { command: string; payload: unknown }[];
  }
}
window.bridgeCalls = [];

window.__TALVOY_BRIDGE__ = {
  invoke: async (command: string, payload: unknown) => {
    window.bridgeCalls.push({ command, payload });
    return answers[command]
      ? answers[command]!(payload as Record<string, unknown>)
      : null;
  },
  registerCallback: () => 1,
  unregisterCallback: () => {},
};
