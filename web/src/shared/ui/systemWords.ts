/**
 * The words with which the interface names this computer's own facilities: where keys are kept,
 * where a draft is saved, which app exports, which file manager shows a file. Every view takes
 * them from here. Texts about the stores' platforms (a Mac app's store listing, macOS screenshots,
 * an OS version read from a store) are not this computer's facilities and keep their own words.
 */
export const systemWords = {
  /** Where secrets are kept. */
  keyStore: "system keyring",
  /** The same, where the sentence names it on its own ("Saved in keyring"). */
  keyring: "keyring",
  /** What asks the user on the system's behalf ("the system prompt"). */
  system: "system",
  thisComputer: "this computer",
  anotherComputer: "another computer",
  desktopApp: "the Talvoy desktop app",
  fileManager: "file manager",
} as const;
