import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initialUiState, uiStore } from "../../store/uiStore";
import { installFakeBridge } from "../../testing/fakeBridge";
import { createMcpStore } from "../service/operations";
import { AssistantSettings } from "./AssistantSettings";
import { actionFailureText, agentOf, lastUsedText, sinceText, type McpConnection, type McpStatus } from "./texts";

const connection = (over: Partial<McpConnection>): McpConnection => ({ id: "mcp:1", name: "Codex", setupOk: true, connected: false, ...over });

let bridge: ReturnType<typeof installFakeBridge>;
let status: McpStatus;

beforeEach(() => {
  uiStore.setState({ ...initialUiState(), user: { id: "u1" } });
  status = { enabled: true, running: true, connections: [] };
  bridge = installFakeBridge({ mcp_status: () => status });
});
afterEach(() => bridge.remove());

async function show(activity = createMcpStore()) {
  render(<AssistantSettings activity={activity} />);
  await screen.findByText("Ready");
}
const rowOf = (name: string) => screen.getAllByText(name, { selector: "span *, span" })[0]!.closest(".tv-settings-row") as HTMLElement;

describe("assistant settings", () => {
  it("disables both Connect buttons while the server is off and says why", async () => {
    status = { enabled: false, running: false, connections: [] };
    render(<AssistantSettings activity={createMcpStore()} />);
    await screen.findByText("Off");
    const buttons = screen.getAllByRole("button", { name: "Connect" });
    expect(buttons).toHaveLength(2);
    for (const b of buttons) expect((b as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByText("Not set up")).toHaveLength(2);
  });

  it("shows each agent's connection state", async () => {
    status.connections = [
      connection({ id: "a", assistant: "claude", name: "Claude Code", setupOk: false }),
      connection({ id: "b", name: "Codex", assistant: "codex", connected: true, lastUsedAt: Date.now() - 5 * 60_000 }),
      connection({ id: "c", name: " codex " }),
      connection({ id: "d", name: "MCP disposable test" }),
    ];
    await show();
    expect(screen.getByText("Setup missing", { selector: ".tv-small" })).toBeTruthy();
    expect((screen.getByRole("button", { name: "Set up again" }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByText(/Connected · last used 5 min ago/)).toBeTruthy();
    expect(screen.getByText("Setup saved", { selector: ".tv-settings-row .tv-small" })).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Connect" })).toHaveLength(1);
    expect(screen.getAllByRole("button", { name: "Remove access" })).toHaveLength(3);
    expect(screen.getByText("Other saved access (1)")).toBeTruthy();
  });

  it("connects an agent and reports a missing install", async () => {
    bridge.answers.mcp_connect_assistant = () => null;
    await show();
    fireEvent.click(within(rowOf("Claude Code")).getByRole("button", { name: "Connect" }));
    await screen.findByText("Talvoy added to Claude Code. Start a new Claude Code session to use it.");
    expect(bridge.calls("mcp_connect_assistant")).toEqual([{ assistant: "claude" }]);
    bridge.answers.mcp_connect_assistant = () => {
      throw new Error("SETUP_NOT_INSTALLED");
    };
    fireEvent.click(within(rowOf("Codex")).getByRole("button", { name: "Connect" }));
    await screen.findByText("Install the assistant on this computer first, then try Connect again.");
  });

  it("starts on a new port after a failed start", async () => {
    status = { enabled: true, running: false, error: "PORT_IN_USE:Port taken", connections: [] };
    bridge.answers.mcp_configure = () => null;
    render(<AssistantSettings activity={createMcpStore()} />);
    fireEvent.click(await screen.findByRole("button", { name: "Try again" }));
    await screen.findByText("Connection restored. Click Reconnect for each assistant.");
    expect(bridge.calls("mcp_configure")).toEqual([{ enabled: true, port: 0 }]);
  });

  it("says a connection that was never used has not been used yet, and when another was last used", async () => {
    status = {
      enabled: true,
      running: true,
      connections: [connection({ id: "a", name: "Codex", assistant: "codex", lastUsedAt: null }), connection({ id: "b", name: "Claude Code", assistant: "claude", lastUsedAt: Date.now() - 5 * 60_000 })],
    };
    await show();
    expect(within(rowOf("Codex")).getByText(/^Set up/, { selector: ".tv-small" }).textContent).toBe("Set up · not used since Talvoy started");
    expect(within(rowOf("Claude Code")).getByText(/^Set up/, { selector: ".tv-small" }).textContent).toBe("Set up · last used 5 min ago");
  });

  it("lists the recent activity newest first", async () => {
    const activity = createMcpStore();
    const at = (hour: number, minute: number) => new Date(2026, 11, 18, hour, minute).getTime();
    const record = (id: string, summary: string, createdAt: number) => ({ id, userId: "u1", connectionId: "c", projectId: "p", tool: "edit_design", input: {}, status: "completed" as const, createdAt, summary });
    activity.setState({ operations: [record("1", "First", at(12, 12)), record("2", "Second", at(12, 13)), record("3", "Third", at(12, 12) + 30_000)] });
    await show(activity);
    fireEvent.click(screen.getByRole("button", { name: /Recent activity \(3\)/ }));
    const items = [...document.querySelectorAll(".mcp-activity li")].map((li) => li.querySelector("span:nth-of-type(2)")?.textContent);
    expect(items).toEqual(["Second", "Third", "First"]);
  });

  it("lists the agents' recent activity", async () => {
    const activity = createMcpStore();
    activity.setState({
      operations: [
        { id: "1", userId: "u1", connectionId: "c", projectId: "p", tool: "edit_design", input: {}, status: "unknown", createdAt: 0, summary: "Edit screenshots" },
      ],
    });
    await show(activity);
    fireEvent.click(screen.getByRole("button", { name: /Recent activity \(1\)/ }));
    expect(screen.getByText("Edit screenshots")).toBeTruthy();
    expect(screen.getByText("Check store")).toBeTruthy();
  });

  it("drops a status read that answers after the user changed", async () => {
    const answers: ((s: McpStatus) => void)[] = [];
    bridge.answers.mcp_status = () => new Promise((resolve) => answers.push(resolve));
    render(<AssistantSettings activity={createMcpStore()} />);
    act(() => uiStore.setState({ user: { id: "u2" } }));
    await act(async () => answers[0]!({ enabled: true, running: true, connections: [connection({ id: "x", name: "Codex", assistant: "codex" })] }));
    expect(screen.queryByText("Set up", { selector: ".tv-small" })).toBeNull();
  });
});

describe("assistant rules", () => {
  it.each([
    [{ name: "Claude" }, "claude"],
    [{ name: " Claude Code " }, "claude"],
    [{ name: "CODEX" }, "codex"],
    [{ name: "Cursor" }, null],
    [{ name: "anything", assistant: "codex" as const }, "codex"],
  ])("assigns %j to %s", (over, agent) => expect(agentOf(connection(over))).toBe(agent));

  it.each([
    ["SETUP_NOT_INSTALLED", "Install the assistant on this computer first, then try Connect again."],
    ["SETUP_CONFLICT", "A Talvoy connection already exists in this assistant. Remove that connection in the assistant, then try again."],
    ["SETUP_INVALID", "The assistant's settings could not be read. Fix them in the assistant, then try again."],
    ["SETUP_CHANGED", "The assistant's settings changed during setup. Try again."],
    ["SETUP_WRITE", "Talvoy could not save the assistant's settings. Check file access and try again."],
    ["SETUP_READ", "Talvoy could not save the assistant's settings. Check file access and try again."],
    ["Error: SETUP_CHANGED", "The assistant's settings changed during setup. Try again."],
    ["boom", "Something went wrong. Please try again."],
  ])("explains %s", (code, text) => expect(actionFailureText(code)).toBe(text));

  it("says how long ago", () => {
    const now = 10 * 86_400_000;
    expect([now - 59_000, now - 60_000, now - 3_599_999, now - 3_600_000, now - 86_399_999].map((at) => sinceText(at, now))).toEqual([
      "just now", "1 min ago", "59 min ago", "1 h ago", "23 h ago",
    ]);
  });

  it.each([
    [null, "not used since Talvoy started"],
    [0, "not used since Talvoy started"],
    [Number.NaN, "not used since Talvoy started"],
    [10 * 86_400_000 - 120_000, "last used 2 min ago"],
  ])("says when a connection last used at %s was used", (at, text) => expect(lastUsedText(at, 10 * 86_400_000)).toBe(text));
});
