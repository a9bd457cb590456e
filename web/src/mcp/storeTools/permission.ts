import { invokeCommand } from "../../native/invoke";

/** The application's warning question before an assistant changes a store; true for "Allow". */
export async function askAssistantPermission(message: string): Promise<boolean> {
  const answer = await invokeCommand<boolean>("plugin:dialog|message", {
    message,
    title: "Allow your assistant?",
    kind: "warning",
    buttons: "OkCancel",
    okLabel: "Allow",
    cancelLabel: "Deny",
  });
  return answer === true;
}
