// A stand-in for the desktop shell's bridge, installed before any module of the interface loads:
// its updater offers "?offer=<version>" (0.5.0 when not given) of a package install, which the
// package manager updates. `window.updateChecks` counts the checks it answered.

const offer = new URLSearchParams(location.search).get("offer") ?? "0.5.0";
const page = window as unknown as { updateChecks: number };
page.updateChecks = 0;

window.__TALVOY_BRIDGE__ = {
  invoke: async (command: string) => {
    if (command !== "plugin:updater|check") return null;
    page.updateChecks += 1;
    return { rid: 1, version: offer, currentVersion: "0.4.0", installedBy: "package" };
  },
  registerCallback: () => 1,
  unregisterCallback: () => {},
};
