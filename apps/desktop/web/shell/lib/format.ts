// Clock texts of durations and the date formats of the interface.
import { useSyncExternalStore } from "react";

const two = (n: number) => String(n).padStart(2, "0");

export function formatDurationMs(ms: number): string {
  const total = Number.isFinite(ms) && ms > 0 ? Math.floor(ms / 1000) : 0;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  if (hours > 0) return `${two(hours)}:${two(minutes)}:${two(seconds)}`;
  return `${minutes}:${two(seconds)}`;
}

export function formatDurationSeconds(seconds: number): string {
  return formatDurationMs(seconds * 1000);
}

import { DATE_FORMATS, DEFAULT_DATE_FORMAT, type DateFormatId } from "./dateFormatIds";

export { DATE_FORMATS, DEFAULT_DATE_FORMAT, type DateFormatId };

const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
] as const;

function isDateFormat(id: string): id is DateFormatId {
  return (DATE_FORMATS as readonly string[]).includes(id);
}

/** The local calendar date in the given format; month names are English. */
export function formatDate(date: Date, format: string): string {
  const id: DateFormatId = isDateFormat(format) ? format : DEFAULT_DATE_FORMAT;
  const DD = two(date.getDate());
  const MM = two(date.getMonth() + 1);
  const YYYY = String(date.getFullYear());
  const MMMM = MONTHS[date.getMonth()] ?? "";
  const MMM = MMMM.slice(0, 3);
  switch (id) {
    case "DD/MM/YYYY":
      return `${DD}/${MM}/${YYYY}`;
    case "MM/DD/YYYY":
      return `${MM}/${DD}/${YYYY}`;
    case "YYYY/MM/DD":
      return `${YYYY}/${MM}/${DD}`;
    case "DD-MM-YYYY":
      return `${DD}-${MM}-${YYYY}`;
    case "MM-DD-YYYY":
      return `${MM}-${DD}-${YYYY}`;
    case "YYYY-MM-DD":
      return `${YYYY}-${MM}-${DD}`;
    case "DD MMM YYYY":
      return `${DD} ${MMM} ${YYYY}`;
    case "MMM DD, YYYY":
      return `${MMM} ${DD}, ${YYYY}`;
    case "DD MMMM YYYY":
      return `${DD} ${MMMM} ${YYYY}`;
    case "MMMM DD, YYYY":
      return `${MMMM} ${DD}, ${YYYY}`;
  }
}

/** The local time with two-digit hour and minute, in the default locale. */
export function formatTime(date: Date): string {
  return date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

let activeDateFormat: string = DEFAULT_DATE_FORMAT;
const subscribers = new Set<() => void>();

export function getActiveDateFormat(): string {
  return activeDateFormat;
}

export function setActiveDateFormat(format: string): void {
  if (format === activeDateFormat) return;
  activeDateFormat = format;
  for (const notify of [...subscribers]) notify();
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The active date format; re-renders its component when it changes. */
export function useDateFormat(): string {
  return useSyncExternalStore(subscribe, getActiveDateFormat, getActiveDateFormat);
}

export function formatDateTime(iso: string, format?: string): string {
  if (!iso) return "—";
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "—";
  return `${formatDate(date, format ?? activeDateFormat)}, ${formatTime(date)}`;
}
