import type { Api } from "./apiFunctions";

/**
 * Names of hosted-backend functions. `api.projects.list` is a reference whose wire name is
 * "projects:list"; nested modules join with "/" ("ai/translate:translateListing"), and a last
 * segment `default` names the module alone. References are built lazily from any path.
 */
export interface FunctionRef {
  readonly path: readonly string[];
}

const PATH = Symbol("path");

export function functionName(ref: FunctionRef | string): string {
  if (typeof ref === "string") return ref;
  const path = ref.path;
  if (path.length < 2) {
    throw new Error(`A backend function is named module.function (got "${path.join(".")}")`);
  }
  const last = path[path.length - 1]!;
  const module = path.slice(0, -1).join("/");
  return last === "default" ? module : `${module}:${last}`;
}

export type ApiNode = FunctionRef & { readonly [segment: string]: ApiNode };

function node(path: readonly string[]): ApiNode {
  const target = { [PATH]: path } as object;
  return new Proxy(target, {
    get(_target, key) {
      if (key === "path") return path;
      if (typeof key !== "string") return undefined;
      return node([...path, key]);
    },
  }) as ApiNode;
}

/** The root of every backend function reference, typed with the functions the interface calls. */
export const api: Api = node([]) as unknown as Api;

/** A reference from path segments chosen at run time: `functionRef("reports", "default")`. */
export function functionRef(...path: string[]): FunctionRef {
  return { path };
}
