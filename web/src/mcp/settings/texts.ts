// The assistant settings' texts and the small rules behind what each row says.

export const ASSISTANT_TEXTS = {
  title: "MCP",
  description: "Work on your projects with Codex or Claude Code.",
  scope: "Your assistant can work with all your projects, including new ones.",
  availability: "Keep Talvoy open and signed in while using your assistant.",
  enabled: "Enable MCP",
  disabled: "Off",
  running: "Ready",
  starting: "Starting",
  enableFirst: "Enable MCP to set up your assistant.",
  connected: "Connected",
  connectedHint: "Your assistant is connected to Talvoy right now.",
  setUp: "Set up",
  setUpHint: "Connects on its own whenever you open {agent}.",
  setupMissing: "Setup missing",
  setupMissingHint: "{agent} no longer has Talvoy in its settings. Set it up again to reconnect.",
  lastUsed: "last used {when}",
  notUsedSinceStart: "not used since Talvoy started",
  justNow: "just now",
  minutesAgo: "{n} min ago",
  hoursAgo: "{n} h ago",
  setUpAgain: "Set up again",
  codexConnected: "Talvoy added to Codex. Restart Codex to load the connection.",
  claudeConnected: "Talvoy added to Claude Code. Start a new Claude Code session to use it.",
  installFirst: "Install the assistant on this computer first, then try Connect again.",
  setupConflict: "A Talvoy connection already exists in this assistant. Remove that connection in the assistant, then try again.",
  setupInvalid: "The assistant's settings could not be read. Fix them in the assistant, then try again.",
  setupChanged: "The assistant's settings changed during setup. Try again.",
  setupWriteFailed: "Talvoy could not save the assistant's settings. Check file access and try again.",
  notSetUp: "Not set up",
  setupSaved: "Setup saved",
  savedHint: "Access is saved. This does not confirm a live connection. Ask your assistant to open a Talvoy project to check it.",
  otherAccess: "Other saved access",
  otherAccessHint: "Access created by another client or an earlier version of Talvoy. This does not mean an assistant is currently connected.",
  testAccess: "Test connection",
  testAccessHint: "Created during MCP testing. This is separate from the Codex and Claude Code setups above. You can remove it when you no longer use it.",
  removeAccess: "Remove access",
  connect: "Connect",
  codex: "Codex",
  claude: "Claude Code",
  history: "Recent activity",
  noHistory: "Your assistant's changes will appear here.",
  loading: "Loading connections…",
  retry: "Try again",
  unavailable: "The connection could not be started. Try again to reconnect your assistant.",
  failed: "Something went wrong. Please try again.",
  portChanged: "Connection restored. Click Reconnect for each assistant.",
} as const;

export type Assistant = "codex" | "claude";

/** A connection as `mcp_status` reports it. */
export interface McpConnection {
  id: string;
  name: string;
  assistant?: Assistant;
  setupOk: boolean;
  connected: boolean;
  /** Null when the connection has never been used. */
  lastUsedAt?: number | null;
}

export interface McpStatus {
  enabled: boolean;
  running: boolean;
  error?: string;
  connections: McpConnection[];
}

export const TEST_CONNECTION_NAME = "MCP disposable test";

/** The agent a connection belongs to: its assistant, else its name; null for other access. */
export function agentOf(connection: McpConnection): Assistant | null {
  if (connection.assistant) return connection.assistant;
  const name = connection.name.trim().toLowerCase();
  if (name === "codex") return "codex";
  return name === "claude" || name === "claude code" ? "claude" : null;
}

const SETUP_FAILURES: [string[], string][] = [
  [["SETUP_NOT_INSTALLED"], ASSISTANT_TEXTS.installFirst],
  [["SETUP_CONFLICT"], ASSISTANT_TEXTS.setupConflict],
  [["SETUP_INVALID"], ASSISTANT_TEXTS.setupInvalid],
  [["SETUP_CHANGED"], ASSISTANT_TEXTS.setupChanged],
  [["SETUP_WRITE", "SETUP_READ"], ASSISTANT_TEXTS.setupWriteFailed],
];

/** The sentence shown for a failed action. */
export function actionFailureText(text: string): string {
  return SETUP_FAILURES.find(([codes]) => codes.some((code) => text.includes(code)))?.[1] ?? ASSISTANT_TEXTS.failed;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

/**
 * When a connection was last used; a missing or zero time means no request since the program
 * started (the server keeps no earlier use), and says so.
 */
export function lastUsedText(lastUsedAt: number | null, now: number): string {
  if (lastUsedAt === null || !Number.isFinite(lastUsedAt) || lastUsedAt <= 0) return ASSISTANT_TEXTS.notUsedSinceStart;
  return ASSISTANT_TEXTS.lastUsed.replace("{when}", sinceText(lastUsedAt, now));
}

/** Activity records newest first; records of the same moment keep their order. */
export function newestFirst<R extends { createdAt: number }>(records: readonly R[]): R[] {
  return [...records].sort((a, b) => b.createdAt - a.createdAt);
}

/** How long ago a moment was. */
export function sinceText(at: number, now: number): string {
  const ago = now - at;
  if (ago < MINUTE) return ASSISTANT_TEXTS.justNow;
  if (ago < HOUR) return ASSISTANT_TEXTS.minutesAgo.replace("{n}", String(Math.floor(ago / MINUTE)));
  if (ago < 24 * HOUR) return ASSISTANT_TEXTS.hoursAgo.replace("{n}", String(Math.floor(ago / HOUR)));
  return new Date(at).toLocaleDateString();
}
