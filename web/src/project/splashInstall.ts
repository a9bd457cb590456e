import type { SplashWriteFile } from "../native/types";
import { FLUTTER_RUN_NOTE, INSTALL_NOTES, type InstallPlan } from "./splashPlans";
import type { SplashSetup } from "./splashModel";

export interface InstallDeps {
  writeFiles(args: { root: string; files: SplashWriteFile[] }): Promise<unknown>;
  runFlutter(args: { root: string; appDir: string }): Promise<unknown>;
  markInstalled(): Promise<unknown>;
}

/**
 * Writes the plan into the folder, runs the Flutter generator when the plan asks for it and records
 * the installation. A failed write fails the whole; a failed generator only changes the closing note.
 */
export async function installPlan(root: string, plan: InstallPlan, kind: Exclude<SplashSetup["kind"], "none">, deps: InstallDeps): Promise<string> {
  await deps.writeFiles({ root, files: plan.files.map((f) => ({ ...f })) });
  let note = INSTALL_NOTES[kind];
  if (plan.runFlutterIn !== undefined) {
    try {
      await deps.runFlutter({ root, appDir: plan.runFlutterIn });
    } catch {
      note = FLUTTER_RUN_NOTE;
    }
  }
  await deps.markInstalled();
  return note;
}
