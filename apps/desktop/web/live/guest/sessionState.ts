// What the guest screen reads of the session: the partial line, the ended
// flag, the captioner's presence by this reader's clock, the number of guests.
import { useEffect, useState } from "react";
import type * as Y from "yjs";
import { guestRegistryOf, isCaptionerPresent, readSessionMeta, sessionMetaOf } from "../captioning/captionDoc";

export const PRESENCE_RECHECK_MS = 6000;
// The end time is tested on every redraw and on this timer, so the chat
// closes at the scheduled end without another change.
export const END_RECHECK_MS = 30_000;

export interface GuestSessionState {
  partial: string;
  ended: boolean;
  captionerPresent: boolean;
  guestCount: number;
}

export function readGuestSessionState(doc: Y.Doc, now: number): GuestSessionState {
  const meta = readSessionMeta(doc);
  return {
    partial: meta.partial,
    ended: meta.sessionEnded,
    captionerPresent: isCaptionerPresent(meta.captionerLastSeen, now),
    guestCount: guestRegistryOf(doc).size,
  };
}

const same = (a: GuestSessionState, b: GuestSessionState) =>
  a.partial === b.partial &&
  a.ended === b.ended &&
  a.captionerPresent === b.captionerPresent &&
  a.guestCount === b.guestCount;

export function useGuestSessionState(doc: Y.Doc): GuestSessionState {
  const [state, setState] = useState(() => readGuestSessionState(doc, Date.now()));
  useEffect(() => {
    const refresh = () =>
      setState((prev) => {
        const next = readGuestSessionState(doc, Date.now());
        return same(prev, next) ? prev : next;
      });
    refresh();
    const meta = sessionMetaOf(doc);
    const guests = guestRegistryOf(doc);
    meta.observe(refresh);
    guests.observe(refresh);
    const timer = setInterval(refresh, PRESENCE_RECHECK_MS);
    return () => {
      meta.unobserve(refresh);
      guests.unobserve(refresh);
      clearInterval(timer);
    };
  }, [doc]);
  return state;
}

/** True when the end time names an instant before now; null, absent or unparsable never counts. */
export function isEndTimePassed(endTime: string | null | undefined, now: number): boolean {
  if (endTime === null || endTime === undefined) return false;
  const at = Date.parse(endTime);
  return Number.isFinite(at) && at < now;
}

/** Redraws every 30 s while an end time is known and not yet passed. */
export function useEndTimePassed(endTime: string | null | undefined): boolean {
  const [, tick] = useState(0);
  const passed = isEndTimePassed(endTime, Date.now());
  useEffect(() => {
    if (passed || !endTime) return;
    const timer = setInterval(() => tick((n) => n + 1), END_RECHECK_MS);
    return () => clearInterval(timer);
  }, [endTime, passed]);
  return passed;
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** "1 captioner · 3 guests viewing", or null when there is nobody to name. */
export function viewersLine(t: Translate, captionerPresent: boolean, guestCount: number): string | null {
  const parts: string[] = [];
  if (captionerPresent) parts.push(t("guestCaption.viewerCaptioner"));
  if (guestCount > 0) parts.push(t("guestCaption.viewerGuests", { count: guestCount }));
  if (parts.length === 0) return null;
  return `${parts.join(" · ")} ${t("guestCaption.viewerViewing")}`;
}

export const unreadBadge = (unread: number) => (unread <= 0 ? null : unread > 9 ? "9+" : String(unread));
