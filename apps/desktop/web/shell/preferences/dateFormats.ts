// Date-format settings and the rule that turns "auto" into a concrete format.
import {
  AUTO_DATE_FORMAT,
  DATE_FORMATS,
  DEFAULT_DATE_FORMAT,
  isDateFormat,
  isDateFormatSetting,
  type DateFormatId,
} from "@shell/lib/dateFormatIds";

export { AUTO_DATE_FORMAT, DATE_FORMATS, DEFAULT_DATE_FORMAT, isDateFormat, isDateFormatSetting, type DateFormatId };

export const DATE_FORMAT_OPTIONS: readonly { id: DateFormatId; label: DateFormatId; example: string }[] = [
  { id: "DD/MM/YYYY", label: "DD/MM/YYYY", example: "06/04/2026" },
  { id: "MM/DD/YYYY", label: "MM/DD/YYYY", example: "04/06/2026" },
  { id: "YYYY/MM/DD", label: "YYYY/MM/DD", example: "2026/04/06" },
  { id: "DD-MM-YYYY", label: "DD-MM-YYYY", example: "06-04-2026" },
  { id: "MM-DD-YYYY", label: "MM-DD-YYYY", example: "04-06-2026" },
  { id: "YYYY-MM-DD", label: "YYYY-MM-DD", example: "2026-04-06" },
  { id: "DD MMM YYYY", label: "DD MMM YYYY", example: "06 Apr 2026" },
  { id: "MMM DD, YYYY", label: "MMM DD, YYYY", example: "Apr 06, 2026" },
  { id: "DD MMMM YYYY", label: "DD MMMM YYYY", example: "06 April 2026" },
  { id: "MMMM DD, YYYY", label: "MMMM DD, YYYY", example: "April 06, 2026" },
];

export const LOCATION_DATE_FORMATS: Readonly<Record<string, DateFormatId>> = {
  CA: "YYYY-MM-DD",
  ES: "DD/MM/YYYY",
  FR: "DD/MM/YYYY",
  GB: "DD/MM/YYYY",
  IE: "DD/MM/YYYY",
  NO: "YYYY-MM-DD",
  US: "MM/DD/YYYY",
};

export const LANGUAGE_DATE_FORMATS: Readonly<Record<string, DateFormatId>> = {
  nb: "YYYY-MM-DD",
  nn: "YYYY-MM-DD",
  no: "YYYY-MM-DD",
};

export function normaliseDateFormat(value: unknown): string {
  return isDateFormatSetting(value) ? value : AUTO_DATE_FORMAT;
}

function lookup<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

function detectDeviceLocale(): string | null {
  try {
    const resolved = new Intl.DateTimeFormat().resolvedOptions().locale;
    if (resolved) return resolved;
  } catch {
    // fall through to the browser language
  }
  try {
    if (typeof navigator !== "undefined" && navigator.language) return navigator.language;
  } catch {
    // none
  }
  return null;
}

export interface DateFormatContext {
  location?: string | null;
  deviceLocale?: string | null;
}

export function resolveDateFormat(setting: string, { location, deviceLocale }: DateFormatContext = {}): string {
  if (setting !== AUTO_DATE_FORMAT) return setting;
  const place = typeof location === "string" ? location.trim().toUpperCase() : "";
  if (place && place !== "OTHER") {
    const byPlace = lookup(LOCATION_DATE_FORMATS, place);
    if (byPlace) return byPlace;
  }
  const locale = deviceLocale ?? detectDeviceLocale();
  if (!locale) return DEFAULT_DATE_FORMAT;
  const subtags = locale.replace(/_/g, "-").split("-");
  const region = subtags.slice(1).find((t) => /^[A-Za-z]{2}$/.test(t) || /^\d{3}$/.test(t));
  if (region) {
    const byRegion = lookup(LOCATION_DATE_FORMATS, region.toUpperCase());
    if (byRegion) return byRegion;
  }
  const byLanguage = lookup(LANGUAGE_DATE_FORMATS, (subtags[0] ?? "").toLowerCase());
  return byLanguage ?? DEFAULT_DATE_FORMAT;
}
