import { describe, expect, it } from "vitest";
import { functionName } from "./api";
import { createDemoBackendClient } from "./demoBackend";
import type { FakeCall } from "./fakeBackend";
import { DEMO_COMMANDS } from "../native/demoCommands";

// Every hosted-backend function and keyed native command the views name must be answered in an
// ordinary browser, or a section of the demonstration falls over on its first call.

const sources = import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!../**/*.d.ts"], {
  query: "?raw",
  import: "default",
  eager: true,
});

/** Files that stand in for the backend rather than call it. */
const standIn = /\/backend\/(fake|demo|records|testBackend|api)|\/native\/(demo|invoke)|\/testing\//;

type Kind = FakeCall["kind"] | "any";

const CALL = /(usePaginatedQuery|useQuery|useMutation|useAction|\.query|\.mutation|\.action|\.watchPaginated|\.watch)(?:<[^()]*>)?\(\s*$/;

function kindBefore(text: string, at: number): Kind {
  const call = CALL.exec(text.slice(Math.max(0, at - 80), at))?.[1] ?? "";
  if (/Query|query|watch/.test(call)) return "query";
  if (/utation/.test(call)) return "mutation";
  if (/ction/.test(call)) return "action";
  return "any";
}

function referencedFunctions(): Map<string, Set<Kind>> {
  const found = new Map<string, Set<Kind>>();
  const add = (name: string, kind: Kind) => found.set(name, (found.get(name) ?? new Set()).add(kind));
  for (const [file, text] of Object.entries(sources)) {
    if (standIn.test(file)) continue;
    if (/import\s*\{[^}]*\bapi\b[^}]*\}\s*from\s*"[^"]*backend(\/api)?"/.test(text)) {
      for (const m of text.matchAll(/\bapi((?:\.\w+){2,})/g)) {
        add(functionName({ path: m[1]!.slice(1).split(".") }), kindBefore(text, m.index));
      }
    }
    for (const m of text.matchAll(/"([\w/]+:\w+)"/g)) {
      const kind = kindBefore(text, m.index);
      if (kind !== "any") add(m[1]!, kind);
    }
  }
  return found;
}

function referencedCommands(): Set<string> {
  const found = new Set<string>();
  for (const [file, text] of Object.entries(sources)) {
    if (standIn.test(file)) continue;
    for (const m of text.matchAll(/invoke(?:Command|Raw)(?:<[^()]*>)?\(\s*"([^"]+)"/g)) found.add(m[1]!);
  }
  return found;
}

describe("the demonstration back end", () => {
  it("answers every hosted-backend function the views call, in the kind they call it", () => {
    const backend = createDemoBackendClient();
    const functions = referencedFunctions();
    expect(functions.size).toBeGreaterThan(100);
    const unanswered = [...functions].flatMap(([name, kinds]) =>
      [...kinds]
        .filter((kind) =>
          kind === "any"
            ? !(["query", "mutation", "action"] as const).some((k) => backend.answers(k, name))
            : !backend.answers(kind, name),
        )
        .map((kind) => `${kind} ${name}`),
    );
    expect(unanswered).toEqual([]);
  });

  it("answers every keyed native command the views call", () => {
    const commands = referencedCommands();
    expect(commands).toContain("mcp_status");
    expect([...commands].filter((name) => !(name in DEMO_COMMANDS))).toEqual([]);
  });
});
