import { failureText } from "../../errors/failure";
import { CATALOGUE, isToolName, toolList } from "../catalogue";
import type { Executor } from "./executor";
import { SerialQueue } from "./queue";
import type { ForwardedCall } from "./tools";

export const REGISTER_EVERY_MS = 10_000;

/** What the host needs of the application; tests hand in the fake bridge's parts. */
export interface HostDeps {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

/** Which queue a forwarded call waits in: reads run at once, writes one at a time, imports apart. */
export function queueFor(name: string): "now" | "import" | "writes" {
  if (name === "import_media") return "import";
  if (name === "__authorize" || name === "list_projects") return "now";
  return isToolName(name) && CATALOGUE[name].readOnly ? "now" : "writes";
}

/**
 * Keeps the agents' side alive while `userId` is signed in: registers the catalogue, answers
 * forwarded calls and follows revocations. Returns the function that stops it all.
 */
export function startMcpHost(userId: string, service: Executor, deps: HostDeps): () => void {
  let stopped = false;
  let registered = false;
  const imports = new SerialQueue();
  const unlisten: (() => void)[] = [];
  const note = (failure: unknown) => {
    if (!stopped) service.useMcp.setState({ error: failureText(failure) });
  };

  const answer = async (call: ForwardedCall) => {
    if (stopped) return;
    try {
      const result = await service.handleMcp(call);
      if (!stopped) await deps.invoke("mcp_reply", { id: call.id, result });
    } catch (failure) {
      if (!stopped) await deps.invoke("mcp_reply", { id: call.id, error: failureText(failure) });
    }
  };
  const dispatch = (call: ForwardedCall) => {
    const queue = queueFor(call.name);
    const task = () => answer(call);
    const done = queue === "now" ? task() : queue === "import" ? imports.run(task) : service.mcpQueue.run(task);
    done.catch(note);
  };

  const register = async (): Promise<boolean> => {
    try {
      await deps.invoke("mcp_register", registered ? { userId } : { userId, tools: toolList() });
      registered = true;
      return true;
    } catch (failure) {
      note(failure);
      return false;
    }
  };

  const timer = setInterval(() => {
    void register().then((ok) => (ok && !stopped ? service.refreshOperations().catch(note) : undefined));
  }, REGISTER_EVERY_MS);

  const keep = (stop: () => void) => (stopped ? stop() : unlisten.push(stop));
  deps.listen<ForwardedCall>("talvoy:mcp-request", (call) => !stopped && dispatch(call)).then(keep, note);
  deps
    .listen<string | null>("talvoy:mcp-revoked", (id) => void (!stopped && service.revokePending(id).catch(note)))
    .then(keep, note);
  void register().then(() => (stopped ? undefined : service.loadOperations().catch(note)));

  return () => {
    stopped = true;
    clearInterval(timer);
    for (const stop of unlisten.splice(0)) stop();
    void deps.invoke("mcp_suspend").catch(() => undefined);
    service.clearMcpSession();
  };
}
