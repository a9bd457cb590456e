// The two stores' language tables and the conversions between their codes.

export interface LocaleEntry {
  code: string;
  name: string;
}

const table = (rows: string): LocaleEntry[] =>
  rows
    .trim()
    .split("\n")
    .map((line) => {
      const [code, ...name] = line.trim().split(" ");
      return { code: code!, name: name.join(" ") };
    });

/** The App Store's listing languages, in the order App Store Connect lists them. */
export const appStoreLocaleTable: readonly LocaleEntry[] = table(`
ar-SA Arabic
bn Bangla
ca Catalan
zh-Hans Chinese (Simplified)
zh-Hant Chinese (Traditional)
hr Croatian
cs Czech
da Danish
nl-NL Dutch
en-AU English (Australia)
en-CA English (Canada)
en-GB English (U.K.)
en-US English (U.S.)
fi Finnish
fr-FR French
fr-CA French (Canada)
de-DE German
el Greek
gu Gujarati
he Hebrew
hi Hindi
hu Hungarian
id Indonesian
it Italian
ja Japanese
kn Kannada
ko Korean
ms Malay
ml Malayalam
mr Marathi
no Norwegian
or Odia
pl Polish
pt-BR Portuguese (Brazil)
pt-PT Portuguese (Portugal)
pa Punjabi
ro Romanian
ru Russian
sk Slovak
sl Slovenian
es-MX Spanish (Mexico)
es-ES Spanish (Spain)
sv Swedish
ta Tamil
te Telugu
th Thai
tr Turkish
uk Ukrainian
ur Urdu
vi Vietnamese
`);

/** App Store names by code: the table's codes and the older "sk-SK". */
export const appStoreLocaleNames: Readonly<Record<string, string>> = Object.freeze({
  ...Object.fromEntries(appStoreLocaleTable.map((l) => [l.code, l.name])),
  "sk-SK": "Slovak",
});

/** Google Play's listing languages. */
export const playLocaleTable: readonly LocaleEntry[] = table(`
af Afrikaans
am Amharic
ar Arabic
az-AZ Azerbaijani
be Belarusian
bg Bulgarian
bn-BD Bangla
ca Catalan
cs-CZ Czech
da-DK Danish
de-DE German
el-GR Greek
en-AU English (Australia)
en-CA English (Canada)
en-GB English (U.K.)
en-IN English (India)
en-SG English (Singapore)
en-US English (U.S.)
en-ZA English (South Africa)
es-419 Spanish (Latin America)
es-ES Spanish (Spain)
es-US Spanish (U.S.)
et Estonian
eu-ES Basque
fa Persian
fi-FI Finnish
fil Filipino
fr-CA French (Canada)
fr-FR French (France)
gl-ES Galician
hi-IN Hindi
hr Croatian
hu-HU Hungarian
hy-AM Armenian
id Indonesian
is-IS Icelandic
it-IT Italian
iw-IL Hebrew
ja-JP Japanese
ka-GE Georgian
km-KH Khmer
kn-IN Kannada
ko-KR Korean
ky-KG Kyrgyz
lo-LA Lao
lt Lithuanian
lv Latvian
mk-MK Macedonian
ml-IN Malayalam
mn-MN Mongolian
mr-IN Marathi
ms Malay
my-MM Burmese
ne-NP Nepali
nl-NL Dutch
no-NO Norwegian
pl-PL Polish
pt-BR Portuguese (Brazil)
pt-PT Portuguese (Portugal)
rm Romansh
ro Romanian
ru-RU Russian
si-LK Sinhala
sk Slovak
sl Slovenian
sr Serbian
sv-SE Swedish
sw Swahili
ta-IN Tamil
te-IN Telugu
th Thai
tr-TR Turkish
uk Ukrainian
vi Vietnamese
zh-CN Chinese (Simplified)
zh-HK Chinese (Hong Kong)
zh-TW Chinese (Traditional)
zu Zulu
`);

/** The four pairs whose codes differ between the stores: App Store code → Google Play code. */
const SPECIAL_PAIRS: Readonly<Record<string, string>> = { "es-MX": "es-419", "zh-Hans": "zh-CN", "zh-Hant": "zh-TW", he: "iw-IL" };
const SPECIAL_APPLE = new Set(Object.keys(SPECIAL_PAIRS));
const SPECIAL_PLAY = new Set(Object.values(SPECIAL_PAIRS));

const lower = (code: string) => code.toLowerCase();
const languagePart = (code: string) => lower(code.split("-")[0] ?? "");
const findIn = (rows: readonly LocaleEntry[], code: string) => rows.find((l) => lower(l.code) === lower(code));

/** A language's App Store name, else its code. */
export function appStoreLocaleName(code: string): string {
  return Object.hasOwn(appStoreLocaleNames, code) ? appStoreLocaleNames[code]! : code;
}

/** A language's Google Play name, else its code. */
export function playLocaleName(code: string): string {
  return findIn(playLocaleTable, code)?.name ?? code;
}

/** The App Store code a language code stands for, or null. */
export function toAppStoreLocale(code: string): string | null {
  if (Object.hasOwn(appStoreLocaleNames, code)) return code;
  const apple = findIn(appStoreLocaleTable, code);
  if (apple) return apple.code;
  const special = Object.entries(SPECIAL_PAIRS).find(([, play]) => lower(play) === lower(code));
  if (special) return special[0];
  const play = findIn(playLocaleTable, code);
  if (!play) return null;
  const same = appStoreLocaleTable.filter((l) => languagePart(l.code) === languagePart(play.code));
  return same.length === 1 && !SPECIAL_APPLE.has(same[0]!.code) ? same[0]!.code : null;
}

/** The Google Play code a language code stands for, or null. */
export function toPlayLocale(code: string): string | null {
  const play = findIn(playLocaleTable, code);
  if (play) return play.code;
  const apple = toAppStoreLocale(code);
  if (apple && Object.hasOwn(SPECIAL_PAIRS, apple)) return SPECIAL_PAIRS[apple]!;
  if (code.includes("-") && !apple) return null;
  const same = playLocaleTable.filter((l) => languagePart(l.code) === languagePart(code));
  return same.length === 1 && !SPECIAL_PLAY.has(same[0]!.code) ? same[0]!.code : null;
}

function resolvedList(codes: readonly string[], resolve: (code: string) => string | null): string[] {
  const out: string[] = [];
  for (const code of codes) {
    const resolved = resolve(code);
    if (resolved !== null && !out.includes(resolved)) out.push(resolved);
  }
  return out;
}

/** The App Store codes of a list, each once, in first-seen order; codes without one are dropped. */
export const toAppStoreLocales = (codes: readonly string[]) => resolvedList(codes, toAppStoreLocale);

/** The Google Play codes of a list, each once, in first-seen order; codes without one are dropped. */
export const toPlayLocales = (codes: readonly string[]) => resolvedList(codes, toPlayLocale);
