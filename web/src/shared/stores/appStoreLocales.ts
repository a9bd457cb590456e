/** The App Store's listing languages, in Apple's order, with their English names. */
export const APP_STORE_LOCALES: readonly (readonly [code: string, name: string])[] = [
  ["ar-SA", "Arabic"], ["bn", "Bangla"], ["ca", "Catalan"], ["zh-Hans", "Chinese (Simplified)"], ["zh-Hant", "Chinese (Traditional)"],
  ["hr", "Croatian"], ["cs", "Czech"], ["da", "Danish"], ["nl-NL", "Dutch"], ["en-AU", "English (Australia)"],
  ["en-CA", "English (Canada)"], ["en-GB", "English (U.K.)"], ["en-US", "English (U.S.)"], ["fi", "Finnish"], ["fr-FR", "French"],
  ["fr-CA", "French (Canada)"], ["de-DE", "German"], ["el", "Greek"], ["gu", "Gujarati"], ["he", "Hebrew"],
  ["hi", "Hindi"], ["hu", "Hungarian"], ["id", "Indonesian"], ["it", "Italian"], ["ja", "Japanese"],
  ["kn", "Kannada"], ["ko", "Korean"], ["ms", "Malay"], ["ml", "Malayalam"], ["mr", "Marathi"],
  ["no", "Norwegian"], ["or", "Odia"], ["pl", "Polish"], ["pt-BR", "Portuguese (Brazil)"], ["pt-PT", "Portuguese (Portugal)"],
  ["pa", "Punjabi"], ["ro", "Romanian"], ["ru", "Russian"], ["sk", "Slovak"], ["sl", "Slovenian"],
  ["es-MX", "Spanish (Mexico)"], ["es-ES", "Spanish (Spain)"], ["sv", "Swedish"], ["ta", "Tamil"], ["te", "Telugu"],
  ["th", "Thai"], ["tr", "Turkish"], ["uk", "Ukrainian"], ["ur", "Urdu"], ["vi", "Vietnamese"],
];

const NAMES = new Map<string, string>([...APP_STORE_LOCALES, ["sk-SK", "Slovak"]]);

/** A language's name, or its code when it has none. */
export function appStoreLocaleName(code: string): string {
  return NAMES.get(code) ?? code;
}
