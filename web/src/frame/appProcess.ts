import { invokeCommand } from "../native/invoke";

/** Ends the application through the process plug-in. */
export async function exitApp(code = 0): Promise<void> {
  await invokeCommand("plugin:process|exit", { code });
}

/** Restarts the application through the process plug-in; the call does not return when it works. */
export async function restartApp(): Promise<void> {
  await invokeCommand("plugin:process|restart");
}
