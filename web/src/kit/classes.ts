/**
 * Joins class names; among utility classes ("u-<kind>-<value>") of the same kind, the later one
 * wins, so a caller's `className` can override a component's own utility.
 */
export function mergeClasses(...parts: (string | false | null | undefined)[]): string {
  const order: string[] = [];
  const byKind = new Map<string, string>();
  for (const part of parts) {
    if (!part) continue;
    for (const name of part.split(/\s+/)) {
      if (!name) continue;
      const utility = /^(u-[a-z]+)-/.exec(name);
      const key = utility ? utility[1]! : name;
      if (!byKind.has(key)) order.push(key);
      else if (utility) {
        order.splice(order.indexOf(key), 1);
        order.push(key);
      }
      byKind.set(key, name);
    }
  }
  return order.map((key) => byKind.get(key)).join(" ");
}
