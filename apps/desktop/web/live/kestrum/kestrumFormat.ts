// Small texts shared by the Kestrum list, dialogs and the dashboard banner.
import { useEffect, useState } from "react";
import type { Kestrum, KestrumDeviceError } from "./kestrumsApi";

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** Whole minutes as a short fixed English text: "<1 min", "59 min", "2h 5m". */
export function formatKestrumElapsed(minutes: number): string {
  const m = Math.max(0, Math.floor(minutes));
  if (m < 1) return "<1 min";
  if (m < 60) return `${m} min`;
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}

/** Whole minutes since a start time, at least 0; null when the time does not read. */
export function minutesSince(startedAt: string | null | undefined, nowMs: number): number | null {
  if (!startedAt) return null;
  const t = Date.parse(startedAt);
  if (Number.isNaN(t)) return null;
  return Math.max(0, Math.floor((nowMs - t) / 60_000));
}

/** The current time, read again every `periodMs` while mounted. */
export function useNow(periodMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), periodMs);
    return () => clearInterval(timer);
  }, [periodMs]);
  return now;
}

/** "<name> - <long date>" in the user's locale, e.g. "Room 12 - March 3, 2025". */
export function defaultSessionTitle(k: Pick<Kestrum, "id" | "name">, locale: string, today = new Date()): string {
  let date: string;
  try {
    date = today.toLocaleDateString(locale, { year: "numeric", month: "long", day: "numeric" });
  } catch {
    date = today.toLocaleDateString("en-US", { year: "numeric", month: "long", day: "numeric" });
  }
  return `${k.name ?? k.id} - ${date}`;
}

/** The text of a problem the device reported. */
export function deviceErrorText(error: KestrumDeviceError, t: Translate): string {
  const stage = error.stage || t("kestrum.errors.deviceReportedUnknownStage");
  if (error.message) return t("kestrum.errors.deviceReportedWithDetail", { stage, detail: error.message });
  return t("kestrum.errors.deviceReported", { stage });
}
