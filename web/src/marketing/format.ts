// Numbers, money and days of the Marketing section. Amounts are decimal text in the currency's
// units where the user types them or the native side takes them, and integer micros where the
// hosted backend keeps or sums them.
import { failureMessage } from "../errors/failure";
import { collationLocales } from "../kit/collation";

export const PREVIEW_NOTE = "Works with Google Ads test accounts for now";

const DAY_MS = 86_400_000;

function numberLocales(): string[] {
  return collationLocales(typeof navigator === "undefined" ? [] : navigator.languages ?? []);
}

/** The text read as a number times 1,000,000, rounded; 0 when it is not a finite number. */
export function toMicros(text: string): number {
  const value = Number(text);
  return Number.isFinite(value) && text.trim() !== "" ? Math.round(value * 1_000_000) : 0;
}

/** Whole units, then "." and two digits of cents when the cents are not zero; sub-cent micros are dropped. */
export function microsToText(micros: number): string {
  const sign = micros < 0 ? "-" : "";
  const abs = Math.abs(Math.trunc(micros));
  const units = Math.floor(abs / 1_000_000);
  const cents = Math.floor((abs % 1_000_000) / 10_000);
  return cents === 0 ? `${sign}${units}` : `${sign}${units}.${String(cents).padStart(2, "0")}`;
}

/** The locale's currency form of the micros, at most two fraction digits; "1.23 XYZ" when the code is not a currency. */
export function formatMoney(micros: number, currency: string): string {
  const amount = micros / 1_000_000;
  try {
    return new Intl.NumberFormat(numberLocales(), { style: "currency", currency, maximumFractionDigits: 2 }).format(amount);
  } catch {
    return `${amount.toFixed(2)} ${currency}`;
  }
}

/** Integers in the locale's grouping, other numbers with two decimals. */
export function formatCount(value: number): string {
  if (Number.isInteger(value)) return new Intl.NumberFormat(numberLocales()).format(value);
  return new Intl.NumberFormat(numberLocales(), { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(value);
}

/** The moment that lies the given number of days before `now`. */
export function daysAgo(days: number, now: number = Date.now()): Date {
  return new Date(now - days * DAY_MS);
}

/** The first ten characters of the date's UTC ISO text: YYYY-MM-DD. */
export function isoDate(date: Date): string {
  return date.toISOString().slice(0, 10);
}

/** The value, or a failure with the message when it is empty. */
export function requireValue<T>(value: T | null | undefined | "", message: string): T {
  if (value === null || value === undefined || value === "") throw new Error(message);
  return value;
}

/** The displayed text of any failure. */
export const errorMessage = failureMessage;

/**
 * The exact conversion of the Apple Ads view: trim, read the first "," as ".", then whole units
 * times 1,000,000 plus the first six fraction digits padded with zeros ("12.5" gives 12,500,000).
 */
export function exactMicros(text: string): number {
  const normalized = text.trim().replace(",", ".");
  const [whole = "", fraction = ""] = normalized.split(".");
  const units = Number(whole === "" ? "0" : whole);
  const sub = Number((fraction.slice(0, 6) + "000000").slice(0, 6).replace(/\D/g, "0"));
  if (!Number.isFinite(units)) return 0;
  return units * 1_000_000 + sub;
}

/** A limit in micros as the views show it: units rounded to two decimals, no trailing zeros (20,000,000 gives "20"). */
export function limitText(micros: number): string {
  return String(Math.round(micros / 10_000) / 100);
}
