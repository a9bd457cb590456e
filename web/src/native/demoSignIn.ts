// The demonstration's sign-in: the sample user is always signed in.
import type { DemoCommands } from "./demoContext";
import { sampleUser } from "./demoSamples";

export function demoSignInCommands() {
  return {
    authStart: async () => null,
    authHandleCallback: async () => sampleUser,
    authGetCurrentUser: async () => sampleUser,
    authGetAccessToken: async () => null,
    authSignOut: async () => null,
  } satisfies DemoCommands;
}
