/**
 * Collators of the interface. They always name their locales: left to the default, the engine
 * follows the process locale, and under C or POSIX (LANG=C.UTF-8, or LANG unset) that is a
 * POSIX collation which sorts by code point, so "Zoe" comes before "adam" and "émile" last.
 */

/** The C locale's own names and the POSIX variant that ICU gives it ("en-US-u-va-posix"). */
function isPosixTag(tag: string): boolean {
  return /^(c|posix)([-_.@]|$)|[-_](posix)([-_]|$)/i.test(tag);
}

function isValidTag(tag: string): boolean {
  try {
    return Intl.getCanonicalLocales(tag).length === 1;
  } catch {
    return false;
  }
}

/** The user's preferred languages without C or POSIX forms, then "en" for anything unsupported. */
export function collationLocales(languages: readonly string[] = navigator.languages ?? []): string[] {
  const usable = languages.filter((tag) => isValidTag(tag) && !isPosixTag(tag));
  return [...new Set([...usable, "en"])];
}

export function localeCollator(options?: Intl.CollatorOptions, languages?: readonly string[]): Intl.Collator {
  // eslint-disable-next-line no-restricted-syntax -- the one place that makes collators
  return new Intl.Collator(collationLocales(languages), options);
}
