// The date formats a user may pick; apart from the formatters, so the first page can read a stored choice without them.
export const DATE_FORMATS = [
  "DD/MM/YYYY",
  "MM/DD/YYYY",
  "YYYY/MM/DD",
  "DD-MM-YYYY",
  "MM-DD-YYYY",
  "YYYY-MM-DD",
  "DD MMM YYYY",
  "MMM DD, YYYY",
  "DD MMMM YYYY",
  "MMMM DD, YYYY",
] as const;

export type DateFormatId = (typeof DATE_FORMATS)[number];

export const DEFAULT_DATE_FORMAT: DateFormatId = "DD/MM/YYYY";

export const AUTO_DATE_FORMAT = "auto";

export function isDateFormat(value: unknown): value is DateFormatId {
  return typeof value === "string" && (DATE_FORMATS as readonly string[]).includes(value);
}

export function isDateFormatSetting(value: unknown): value is DateFormatId | typeof AUTO_DATE_FORMAT {
  return value === AUTO_DATE_FORMAT || isDateFormat(value);
}
