// The scheduled time of a live session, in en-GB form whatever the
// interface language, in the session's zone when it has one.

export interface CaptionerSessionInfo {
  startTime?: string;
  endTime?: string;
  tz?: string;
  courseCode?: string;
  courseName?: string;
  college?: string;
}

const DATE: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" };
const TIME: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", hourCycle: "h23" };

function formatter(options: Intl.DateTimeFormatOptions, zone: string | undefined): Intl.DateTimeFormat {
  try {
    return new Intl.DateTimeFormat("en-GB", { ...options, ...(zone ? { timeZone: zone } : {}) });
  } catch {
    // A zone the platform does not know: the machine's zone (its label shows the raw text).
    return new Intl.DateTimeFormat("en-GB", options);
  }
}

function zoneLabel(at: Date, zone: string): string {
  try {
    const parts = new Intl.DateTimeFormat("en-GB", { timeZone: zone, timeZoneName: "short" }).formatToParts(at);
    return parts.find((p) => p.type === "timeZoneName")?.value ?? "";
  } catch {
    return zone;
  }
}

const parse = (text: string | undefined) => {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
};

/** "5 Mar 2025, 09:00 – 10:30 GMT"; "—" when the start cannot be read. */
export function formatSessionTime(start: string, end?: string, zone?: string): string {
  const s = parse(start);
  if (!s) return "—";
  const tz = zone || undefined;
  const date = formatter(DATE, tz);
  const time = formatter(TIME, tz);
  const full = (d: Date) => `${date.format(d)}, ${time.format(d)}`;
  let out = full(s);
  const e = parse(end);
  if (e) out += date.format(e) === date.format(s) ? ` – ${time.format(e)}` : ` – ${full(e)}`;
  if (tz) {
    const label = zoneLabel(s, tz);
    if (label) out += ` ${label}`;
  }
  return out;
}

/** The parts of the information line, joined with a middle dot. */
export function sessionInfoText(info: CaptionerSessionInfo | undefined, fallback?: string): string {
  const parts: string[] = [];
  if (fallback) parts.push(fallback);
  if (info?.startTime) parts.push(formatSessionTime(info.startTime, info.endTime, info.tz));
  if (info?.courseCode) parts.push(info.courseCode);
  if (info?.courseName) parts.push(info.courseName);
  return parts.join(" · ");
}
