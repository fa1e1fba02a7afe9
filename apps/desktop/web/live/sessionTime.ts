// The scheduled time of a live session under the captioner's and the guest's
// titles, in en-GB form whatever the interface language, in the session's
// zone when it has one.
import type { NoteTakerSessionInfo } from "../data/sessions/types";

/** What a live page knows of the scheduled session; an empty text counts as absent. */
export interface CaptionerSessionInfo {
  startTime?: string | null;
  endTime?: string | null;
  tz?: string | null;
  courseCode?: string | null;
  courseName?: string | null;
  college?: string | null;
}

export const toCaptionerSessionInfo = (info: NoteTakerSessionInfo): CaptionerSessionInfo => ({
  startTime: info.start_time,
  endTime: info.end_time,
  courseCode: info.courseCode,
  courseName: info.courseName,
  college: info.college,
  tz: info.tz,
});

/** Shown in place of a start time that is not a date. */
export const UNREADABLE_TIME = "—";

const DATE: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" };
const TIME: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", hourCycle: "h23" };
const ZONE: Intl.DateTimeFormatOptions = { timeZoneName: "short" };

// Building a formatter costs far more than using one (the first in a page
// loads the zone data), and the line redraws with every change the viewer
// sees: one formatter per form and zone, kept for the page's life. null
// marks a zone the platform does not know.
const formatters = new Map<string, Intl.DateTimeFormat | null>();

function formatter(options: Intl.DateTimeFormatOptions, zone: string | undefined): Intl.DateTimeFormat | null {
  const key = `${zone ?? ""}\u0000${JSON.stringify(options)}`;
  let found = formatters.get(key);
  if (found === undefined) {
    try {
      found = new Intl.DateTimeFormat("en-GB", zone ? { ...options, timeZone: zone } : options);
    } catch {
      found = null;
    }
    formatters.set(key, found);
  }
  return found;
}

const parse = (text: string | null | undefined) => {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
};

/** "5 Mar 2025, 09:00 – 10:30 GMT"; `UNREADABLE_TIME` when the start is not a date. */
export function formatSessionTime(start: string, end?: string | null, zone?: string | null): string {
  const s = parse(start);
  if (!s) return UNREADABLE_TIME;
  // A zone the platform does not know: the machine's zone, labelled with the raw text.
  const known = zone && formatter(ZONE, zone) ? zone : undefined;
  const date = formatter(DATE, known)!;
  const time = formatter(TIME, known)!;
  const full = (d: Date) => `${date.format(d)}, ${time.format(d)}`;
  let out = full(s);
  const e = parse(end);
  if (e) out += date.format(e) === date.format(s) ? ` – ${time.format(e)}` : ` – ${full(e)}`;
  if (zone) {
    const label = known
      ? formatter(ZONE, known)!
          .formatToParts(s)
          .find((p) => p.type === "timeZoneName")?.value
      : zone;
    if (label) out += ` ${label}`;
  }
  return out;
}

/** The parts of the information line, joined with a middle dot; empty when there are none. */
export function sessionInfoText(info: CaptionerSessionInfo | null | undefined, fallback?: string): string {
  const parts: string[] = [];
  if (fallback) parts.push(fallback);
  if (info?.startTime) parts.push(formatSessionTime(info.startTime, info.endTime, info.tz));
  if (info?.courseCode) parts.push(info.courseCode);
  if (info?.courseName) parts.push(info.courseName);
  return parts.join(" · ");
}
