// The session's time range and course under the title, in en-GB forms.
export interface CaptionerSessionInfo {
  startTime: string | null;
  endTime: string | null;
  courseCode: string | null;
  courseName: string | null;
  college: string | null;
  tz: string | null;
}

// Building a formatter costs far more than using one (the first in a page
// loads the zone data), and the line redraws with every change the viewer
// sees: one formatter per form and zone, kept for the page's life.
const formatters = new Map<string, Intl.DateTimeFormat | null>();

/** The formatter of these options, or null when the zone is not one the platform knows. */
function formatter(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat | null {
  const key = JSON.stringify(options);
  let found = formatters.get(key);
  if (found === undefined) {
    try {
      found = new Intl.DateTimeFormat("en-GB", options);
    } catch {
      found = null;
    }
    formatters.set(key, found);
  }
  return found;
}

function parts(date: Date, zone: string | undefined, withDate: boolean): string {
  const options: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", hourCycle: "h23", timeZone: zone };
  if (withDate) Object.assign(options, { day: "numeric", month: "short", year: "numeric" });
  return formatter(options)!.format(date);
}

function zoneName(date: Date, zone: string): string {
  const named = formatter({ timeZone: zone, timeZoneName: "short" });
  if (!named) return ` ${zone}`;
  const found = named.formatToParts(date).find((p) => p.type === "timeZoneName");
  return found ? ` ${found.value}` : "";
}

/** "5 Mar 2025, 09:00 – 10:30 GMT"; an unreadable start gives the empty text. */
export function formatSessionTime(start: string, end?: string | null, zone?: string | null): string {
  const s = new Date(start);
  if (Number.isNaN(s.getTime())) return "";
  const tz = zone && formatter({ timeZone: zone }) ? zone : undefined;
  let text = parts(s, tz, true);
  const e = end ? new Date(end) : null;
  if (e && !Number.isNaN(e.getTime())) {
    const day = (d: Date) => formatter({ day: "numeric", month: "short", year: "numeric", timeZone: tz })!.format(d);
    text += ` – ${day(s) === day(e) ? parts(e, tz, false) : parts(e, tz, true)}`;
  }
  return zone ? text + zoneName(s, zone) : text;
}

export function SessionInfoLine({ info, fallback }: { info?: CaptionerSessionInfo | null; fallback?: string }) {
  const list: string[] = [];
  if (fallback) list.push(fallback);
  if (info?.startTime) {
    const time = formatSessionTime(info.startTime, info.endTime, info.tz);
    if (time) list.push(time);
  }
  if (info?.courseCode) list.push(info.courseCode);
  if (info?.courseName) list.push(info.courseName);
  if (list.length === 0) return null;
  return <p className="truncate text-xs text-muted-foreground">{list.join(" · ")}</p>;
}
