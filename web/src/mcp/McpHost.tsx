import { useEffect } from "react";
import { listen } from "../native/events";
import { invokeCommand } from "../native/invoke";
import { useUiStore } from "../store/uiStore";

/**
 * Keeps the agents' server registered while a user is signed in and answers their tool calls.
 * Renders nothing; the application frame mounts it only inside the desktop shell.
 */
export function McpHost() {
  const userId = useUiStore((s) => s.user?.id ?? null);
  useEffect(() => {
    if (!userId) return;
    let stop: (() => void) | null = null;
    let gone = false;
    void Promise.all([import("./service/service"), import("./service/host")]).then(
      ([{ service }, { startMcpHost }]) => {
        if (gone) return;
        stop = startMcpHost(userId, service, {
          invoke: invokeCommand,
          listen: (event, handler) => listen(event, (message) => handler(message.payload as never)),
        });
      },
      () => undefined,
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, [userId]);
  return null;
}
