// The keyed native commands answered in an ordinary browser, where the desktop shell is absent.
// Commands that act on this computer (windows, files, processes, updates, video encoding) are
// refused with the same text as before; the assistant connection keeps a small state in memory.

export const DESKTOP_ONLY = "The desktop application is not available";

type DemoCommand = (args: Record<string, unknown>) => unknown;

const refuse: DemoCommand = () => {
  throw new Error(DESKTOP_ONLY);
};

interface DemoConnection {
  id: string;
  name: string;
  assistant?: "codex" | "claude";
  setupOk: boolean;
  connected: boolean;
  lastUsedAt?: number;
}

const NAMES = { codex: "Codex", claude: "Claude Code" } as const;
const MINUTE = 60_000;
const startedAt = Date.now();

// The sample assistants: Claude Code connected and at work on Habit Garden, Codex set up earlier.
const mcp = {
  enabled: true,
  running: true,
  connections: [
    { id: "demo-claude", name: NAMES.claude, assistant: "claude", setupOk: true, connected: true, lastUsedAt: startedAt - 2 * MINUTE },
    { id: "demo-codex", name: NAMES.codex, assistant: "codex", setupOk: true, connected: false, lastUsedAt: startedAt - 3 * 24 * 60 * MINUTE },
  ] as DemoConnection[],
};

/** What the sample assistants did, as the operations journal keeps it (newest last). */
const journal: Record<string, unknown>[] = [
  ["list_projects", "List projects", 41, "demo-codex"],
  ["get_listing", "Read the App Store listing", 9, "demo-claude"],
  ["update_listing", "Update store text", 7, "demo-claude"],
  ["get_release_status", "Read the release status", 3, "demo-claude"],
].map(([tool, summary, minutesAgo, connectionId], n) => ({
  id: `demo-operation-${n + 1}`,
  connectionId,
  projectId: "demo-project-1",
  tool,
  input: {},
  status: "completed",
  createdAt: startedAt - Number(minutesAgo) * MINUTE,
  summary,
}));

export const DEMO_COMMANDS: Record<string, DemoCommand> = {
  mcp_status: () => ({ enabled: mcp.enabled, running: mcp.enabled, connections: mcp.connections.map((c) => ({ ...c })) }),
  mcp_configure: (args) => {
    if (typeof args.enabled === "boolean") mcp.enabled = args.enabled;
    return null;
  },
  mcp_connect_assistant: (args) => {
    const assistant = args.assistant === "codex" ? "codex" : "claude";
    mcp.connections = mcp.connections.filter((c) => c.assistant !== assistant);
    mcp.connections.push({ id: `demo-${assistant}`, name: NAMES[assistant], assistant, setupOk: true, connected: false });
    return null;
  },
  mcp_revoke: (args) => {
    mcp.connections = mcp.connections.filter((c) => c.id !== args.id);
    return null;
  },
  // A null entry asks for the journal; any other is kept, replacing the record of the same id.
  mcp_journal: (args) => {
    const entry = args.entry as { id?: unknown } | null | undefined;
    if (!entry) return journal.map((r) => ({ ...r }));
    const at = journal.findIndex((r) => r.id === entry.id);
    if (at >= 0) journal.splice(at, 1);
    journal.push({ ...entry });
    return null;
  },
  mcp_build_digest: refuse,
  mcp_inspect_image: refuse,
  os_version: () => "browser",
  quit_ack: () => null,
  set_traffic_lights_visible: () => null,
  pick_screen_color: () => null,
  choose_export_folder: () => null,
  use_downloads_export_folder: refuse,
  write_export_file: refuse,
  optimize_image: refuse,
  unbind_google_ads_project: () => null,
  asc_creative_request: refuse,
  upload_asc_creative: refuse,
  prepare_creative_video: refuse,
  start_creative_stream: refuse,
  push_creative_frame: refuse,
  finish_creative_stream: refuse,
  cancel_creative_video: () => null,
  release_creative_video: () => null,
  save_creative_video: refuse,
  upload_creative_video_part: refuse,
  "plugin:deep-link|get_current": () => null,
  "plugin:opener|open_url": refuse,
  "plugin:dialog|message": refuse,
  "plugin:webview|release_memory": () => null,
  "plugin:process|exit": refuse,
  "plugin:process|restart": refuse,
  "plugin:updater|check": () => null,
  "plugin:updater|download_and_install": refuse,
  "plugin:event|listen": refuse,
  "plugin:event|unlisten": () => null,
  "plugin:event|emit": () => null,
  "plugin:event|emit_to": () => null,
};

/** The browser's answer to a keyed command: a value, or a failure as the shell would send it. */
export function answerDemoCommand(command: string, args: Record<string, unknown>): Promise<unknown> {
  const answer = DEMO_COMMANDS[command];
  if (!answer) return Promise.reject(new Error(DESKTOP_ONLY));
  try {
    return Promise.resolve(answer(args));
  } catch (error) {
    return Promise.reject(error);
  }
}
