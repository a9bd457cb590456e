// The texts a publish sends and the ones it changes, for either store. A store's plan compares them
// with what the store holds byte for byte, so a text equal to the store's once both are trimmed is
// sent as the store holds it: a line break Google Play or Apple keeps at its end is no change of
// the user's.

/** The listing with the given texts trimmed. */
export function trimmedTexts<L extends { [K in F]: string }, F extends keyof L>(listing: L, fields: readonly F[]): L {
  const out = { ...listing };
  for (const field of fields) out[field] = listing[field].trim() as L[F];
  return out;
}

/** The listing as it is sent: `trimmed` (the store's own trimming), each unchanged text as the store holds it. */
export function sentTexts<L extends { [K in F]: string }, F extends keyof L>(trimmed: L, pulled: L | undefined, fields: readonly F[]): L {
  const out = { ...trimmed };
  for (const field of fields) {
    const theirs = pulled?.[field];
    if (theirs !== undefined && theirs.trim() === trimmed[field].trim()) out[field] = theirs;
  }
  return out;
}

/** The fields whose sent text differs from the store's: every text that is not empty for a language the store does not have. */
export function changedTexts<L extends { [K in F]: string }, F extends keyof L>(trimmed: L, pulled: L | undefined, fields: readonly F[]): F[] {
  const sent = sentTexts(trimmed, pulled, fields);
  return fields.filter((field) => sent[field] !== (pulled?.[field] ?? ""));
}
