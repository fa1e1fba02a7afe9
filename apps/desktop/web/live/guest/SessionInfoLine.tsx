// The session's time range and course under the title, in en-GB forms.
export interface CaptionerSessionInfo {
  startTime: string | null;
  endTime: string | null;
  courseCode: string | null;
  courseName: string | null;
  college: string | null;
  tz: string | null;
}

function parts(date: Date, zone: string | undefined, withDate: boolean): string {
  const options: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", hourCycle: "h23", timeZone: zone };
  if (withDate) Object.assign(options, { day: "numeric", month: "short", year: "numeric" });
  return new Intl.DateTimeFormat("en-GB", options).format(date);
}

function zoneName(date: Date, zone: string): string {
  try {
    const found = new Intl.DateTimeFormat("en-GB", { timeZone: zone, timeZoneName: "short" })
      .formatToParts(date)
      .find((p) => p.type === "timeZoneName");
    return found ? ` ${found.value}` : "";
  } catch {
    return ` ${zone}`;
  }
}

/** "5 Mar 2025, 09:00 – 10:30 GMT"; an unreadable start gives the empty text. */
export function formatSessionTime(start: string, end?: string | null, zone?: string | null): string {
  const s = new Date(start);
  if (Number.isNaN(s.getTime())) return "";
  let tz: string | undefined = zone ?? undefined;
  try {
    new Intl.DateTimeFormat("en-GB", { timeZone: tz });
  } catch {
    tz = undefined;
  }
  let text = parts(s, tz, true);
  const e = end ? new Date(end) : null;
  if (e && !Number.isNaN(e.getTime())) {
    const day = (d: Date) =>
      new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "short", year: "numeric", timeZone: tz }).format(d);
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
