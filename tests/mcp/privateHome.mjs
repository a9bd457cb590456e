// The folders of a home of a test's own (as tests/e2e/private_folders.py gives the Python tests):
// HOME and every XDG base folder inside it, so nothing the program writes falls through to the
// caller's data, settings, caches, state or runtime folders.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

const FOLDERS = {
  XDG_DATA_HOME: "data",
  XDG_CONFIG_HOME: "config",
  XDG_CACHE_HOME: "cache",
  XDG_STATE_HOME: "state",
  XDG_RUNTIME_DIR: "runtime",
};

/** { variable: path } for HOME and every XDG base folder, all inside `home`; the runtime folder is made, private. */
export function privateFolders(home) {
  const folders = { HOME: home };
  for (const [name, folder] of Object.entries(FOLDERS)) folders[name] = join(home, folder);
  mkdirSync(folders.XDG_RUNTIME_DIR, { mode: 0o700, recursive: true });
  return folders;
}
