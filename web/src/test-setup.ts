import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";
import { resetJobsFeed } from "./shared/jobs/jobsFeed";

// A wait (waitFor, findBy…) is a deadline, not a speed check: a loaded machine may take seconds
// to get a debounced save out. It ends before the test's own time-out, so its message shows.
configure({ asyncUtilTimeout: 20_000 });

afterEach(() => {
  cleanup();
  // The jobs every view shares are the page's: each test starts with none known.
  resetJobsFeed();
});

// Unit tests reach nothing but this machine: an address elsewhere (a sample picture's, say) is
// refused at once instead of being looked up, which would leave the test network.
const LOCAL_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);
const networkFetch = globalThis.fetch;
globalThis.fetch = (input, init) => {
  const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  const url = new URL(address, globalThis.location?.href ?? "http://127.0.0.1/");
  if ((url.protocol === "http:" || url.protocol === "https:") && !LOCAL_HOSTS.has(url.hostname)) {
    return Promise.reject(new TypeError(`Unit tests reach no outside address: ${url.href}`));
  }
  return networkFetch(input, init);
};
