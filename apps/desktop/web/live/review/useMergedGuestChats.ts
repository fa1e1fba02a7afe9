// Every registered guest chat of a session in one list, in time order.
import { useEffect, useState } from "react";
import type * as Y from "yjs";
import {
  chatChannelEntrySchema,
  chatChannelName,
  chatChannelOf,
  chatRegistryOf,
  type ChatMessage,
} from "../captioning/captionDoc";

export interface MergedChatMessage extends ChatMessage {
  channelUuid: string;
}

export interface GuestChip {
  uuid: string;
  name: string;
}

export interface MergedGuestChats {
  allMessages: MergedChatMessage[];
  guests: GuestChip[];
}

/** The message schema's rules as plain checks: the merge reads every message on every change. */
function asMergedMessage(v: unknown, channelUuid: string): MergedChatMessage | null {
  if (typeof v !== "object" || v === null) return null;
  const m = v as Record<string, unknown>;
  if (typeof m.id !== "string" || typeof m.senderName !== "string") return null;
  if (m.senderRole !== "captioner" && m.senderRole !== "guest") return null;
  if (typeof m.text !== "string" || m.text.length === 0) return null;
  if (typeof m.timestamp !== "number" || !Number.isFinite(m.timestamp)) return null;
  return {
    id: m.id,
    senderRole: m.senderRole,
    senderName: m.senderName,
    text: m.text,
    timestamp: m.timestamp,
    channelUuid,
  };
}

/** Registered channels by first message (equal times in the map's order); their messages by time, stable. */
export function mergeGuestChats(doc: Y.Doc): MergedGuestChats & { uuids: string[] } {
  const rows: { uuid: string; name: string; firstMessageAt: number }[] = [];
  chatRegistryOf(doc).forEach((value, uuid) => {
    const parsed = chatChannelEntrySchema.safeParse(value);
    if (parsed.success) rows.push({ uuid, ...parsed.data });
  });
  rows.sort((a, b) => a.firstMessageAt - b.firstMessageAt);
  const allMessages: MergedChatMessage[] = [];
  for (const row of rows)
    for (const value of chatChannelOf(doc, chatChannelName(row.uuid)).toArray()) {
      const message = asMergedMessage(value, row.uuid);
      if (message) allMessages.push(message);
    }
  // Array.prototype.sort is stable: equal times keep channel order, then array order.
  allMessages.sort((a, b) => a.timestamp - b.timestamp);
  return { allMessages, guests: rows.map(({ uuid, name }) => ({ uuid, name })), uuids: rows.map((r) => r.uuid) };
}

const EMPTY: MergedGuestChats = { allMessages: [], guests: [] };

export function useMergedGuestChats(ydoc: Y.Doc): MergedGuestChats {
  const [merged, setMerged] = useState<MergedGuestChats>(EMPTY);
  useEffect(() => {
    const registry = chatRegistryOf(ydoc);
    const observed = new Map<string, Y.Array<unknown>>();
    const rebuild = () => {
      const next = mergeGuestChats(ydoc);
      const keep = new Set(next.uuids);
      for (const [uuid, array] of observed)
        if (!keep.has(uuid)) {
          array.unobserve(rebuild);
          observed.delete(uuid);
        }
      for (const uuid of next.uuids)
        if (!observed.has(uuid)) {
          const array = chatChannelOf(ydoc, chatChannelName(uuid));
          array.observe(rebuild);
          observed.set(uuid, array);
        }
      setMerged({ allMessages: next.allMessages, guests: next.guests });
    };
    rebuild();
    registry.observe(rebuild);
    return () => {
      registry.unobserve(rebuild);
      for (const array of observed.values()) array.unobserve(rebuild);
      observed.clear();
    };
  }, [ydoc]);
  return merged;
}
