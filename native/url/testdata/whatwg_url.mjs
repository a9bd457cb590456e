// Prints how Node's built-in URL parses each input: reads a JSON array of strings from the file
// named by the first argument and writes one JSON object per input to the second.
import { readFileSync, writeFileSync } from "node:fs";

const inputs = JSON.parse(readFileSync(process.argv[2], "utf8"));
const parsed = inputs.map((input) => {
  let url;
  try {
    url = new URL(input);
  } catch {
    return { input, failure: true };
  }
  return {
    input,
    href: url.href,
    protocol: url.protocol,
    username: url.username,
    password: url.password,
    hostname: url.hostname,
    port: url.port,
    pathname: url.pathname,
    search: url.search,
    hash: url.hash,
    query: [...url.searchParams.entries()],
  };
});
writeFileSync(process.argv[3], JSON.stringify(parsed));
