// Guest chat in the caption document: one channel per guest, the registry
// of guests viewing now and of guests who ever wrote, and the guest's
// identity in this browser tab.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type * as Y from "yjs";
import {
  chatChannelEntrySchema,
  chatChannelOf,
  chatRegistryOf,
  createSkipWarner,
  guestEntrySchema,
  guestRegistryOf,
  chatChannelName,
  readChannel,
  readRegistry,
  type CaptionRole,
  type ChatChannelEntry,
  type ChatMessage,
  type GuestEntry,
} from "./captionDoc";

export const GUEST_UUID_KEY = "cv-guest-uuid";
export const GUEST_NAME_KEY = "cv-guest-name";

/** A v4 UUID; also where `crypto.randomUUID` is missing (plain-http pages). */
export function randomUuid(): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === "function") return c.randomUUID();
  const b = new Uint8Array(16);
  c.getRandomValues(b);
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export const defaultGuestName = (uuid: string) => `Guest ${uuid.slice(0, 3).toUpperCase()}`;

/**
 * A cached snapshot of a shared type, read again whole after every local or
 * remote change, so React sees one stable value per change.
 */
function useSharedSnapshot<T>(target: Y.AbstractType<unknown>, read: () => T): T {
  const cache = useRef<{ target: Y.AbstractType<unknown>; value: T } | null>(null);
  const readRef = useRef(read);
  readRef.current = read;
  const subscribe = useCallback(
    (notify: () => void) => {
      const onChange = () => {
        cache.current = { target, value: readRef.current() };
        notify();
      };
      target.observe(onChange);
      return () => target.unobserve(onChange);
    },
    [target],
  );
  const snapshot = useCallback(() => {
    if (cache.current?.target !== target) cache.current = { target, value: readRef.current() };
    return cache.current.value;
  }, [target]);
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}

export interface ChatChannel {
  messages: ChatMessage[];
  sendMessage: (text: string) => void;
}

/** Appends one message; blank texts append nothing. */
export function appendChatMessage(
  doc: Y.Doc,
  arrayName: string,
  senderRole: CaptionRole,
  senderName: string,
  text: string,
): ChatMessage | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const message: ChatMessage = { id: randomUuid(), senderRole, senderName, text: trimmed, timestamp: Date.now() };
  chatChannelOf(doc, arrayName).push([message]);
  return message;
}

export function useChatChannel(
  ydoc: Y.Doc,
  arrayName: string,
  senderRole: CaptionRole,
  senderName: string,
): ChatChannel {
  const array = useMemo(() => chatChannelOf(ydoc, arrayName), [ydoc, arrayName]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a fresh warner for each channel
  const warn = useMemo(() => createSkipWarner(`chat message in ${arrayName.slice(0, 60)}`), [arrayName, array]);
  const messages = useSharedSnapshot(array as Y.AbstractType<unknown>, () => readChannel(array, warn));
  const sender = useRef({ senderRole, senderName });
  sender.current = { senderRole, senderName };
  const sendMessage = useCallback(
    (text: string) =>
      void appendChatMessage(ydoc, arrayName, sender.current.senderRole, sender.current.senderName, text),
    [ydoc, arrayName],
  );
  return { messages, sendMessage };
}

export interface GuestRow extends GuestEntry {
  uuid: string;
}
export interface ChatChannelRow extends ChatChannelEntry {
  uuid: string;
}

export function useGuestRegistry(ydoc: Y.Doc): GuestRow[] {
  const map = useMemo(() => guestRegistryOf(ydoc), [ydoc]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a fresh warner for each registry
  const warn = useMemo(() => createSkipWarner("guest registry entry"), [map]);
  return useSharedSnapshot(map as Y.AbstractType<unknown>, () =>
    readRegistry(map, guestEntrySchema, (e) => e.joinedAt, warn).map(({ uuid, entry }) => ({
      uuid,
      name: entry.name,
      joinedAt: entry.joinedAt,
    })),
  );
}

export function useChatRegistry(ydoc: Y.Doc): ChatChannelRow[] {
  const map = useMemo(() => chatRegistryOf(ydoc), [ydoc]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a fresh warner for each registry
  const warn = useMemo(() => createSkipWarner("chat registry entry"), [map]);
  return useSharedSnapshot(map as Y.AbstractType<unknown>, () =>
    readRegistry(map, chatChannelEntrySchema, (e) => e.firstMessageAt, warn).map(({ uuid, entry }) => ({
      uuid,
      name: entry.name,
      firstMessageAt: entry.firstMessageAt,
    })),
  );
}

function storage(kind: "localStorage" | "sessionStorage"): Storage | null {
  try {
    return globalThis[kind] ?? null;
  } catch {
    return null;
  }
}

function readStored(kind: "localStorage" | "sessionStorage", key: string): string | null {
  try {
    return storage(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeStored(kind: "localStorage" | "sessionStorage", key: string, value: string): boolean {
  try {
    const s = storage(kind);
    if (!s) return false;
    s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** This tab's guest id: kept in session storage, or new and unkept when that fails. */
export function loadGuestUuid(): string {
  const stored = readStored("sessionStorage", GUEST_UUID_KEY);
  if (stored) return stored;
  const made = randomUuid();
  writeStored("sessionStorage", GUEST_UUID_KEY, made);
  return made;
}

export function loadGuestName(uuid: string): string {
  const stored = readStored("localStorage", GUEST_NAME_KEY);
  return stored ?? defaultGuestName(uuid);
}

/** Rewrites an existing registry entry with a new name, keeping its other fields. */
function renameIn(
  map: Y.Map<unknown>,
  uuid: string,
  name: string,
  schema: typeof guestEntrySchema | typeof chatChannelEntrySchema,
) {
  if (!map.has(uuid)) return;
  const parsed = schema.safeParse(map.get(uuid));
  if (parsed.success) map.set(uuid, { ...parsed.data, name });
}

export interface GuestIdentity {
  uuid: string;
  name: string;
  rename: (newName: string) => void;
}

/** Removes this guest's presence entry; the last write a guest page registers. */
export const removeGuestEntry = (uuid: string) => (doc: Y.Doc) => {
  const map = guestRegistryOf(doc);
  if (map.has(uuid)) map.delete(uuid);
};

export function useGuestIdentity(ydoc: Y.Doc): GuestIdentity {
  const [uuid] = useState(loadGuestUuid);
  const [name, setName] = useState(() => loadGuestName(uuid));
  const nameRef = useRef(name);
  nameRef.current = name;

  useEffect(() => {
    const map = guestRegistryOf(ydoc);
    map.set(uuid, { name: nameRef.current, joinedAt: Date.now() });
    const leave = removeGuestEntry(uuid);
    // On pagehide only: a beforeunload may still be cancelled, and the guest stays.
    const onPageHide = () => leave(ydoc);
    window.addEventListener("pagehide", onPageHide);
    return () => {
      window.removeEventListener("pagehide", onPageHide);
      leave(ydoc);
    };
  }, [ydoc, uuid]);

  const rename = useCallback(
    (newName: string) => {
      const trimmed = newName.trim();
      if (!trimmed) return;
      writeStored("localStorage", GUEST_NAME_KEY, trimmed);
      nameRef.current = trimmed;
      setName(trimmed);
      ydoc.transact(() => {
        renameIn(guestRegistryOf(ydoc), uuid, trimmed, guestEntrySchema);
        renameIn(chatRegistryOf(ydoc), uuid, trimmed, chatChannelEntrySchema);
      });
    },
    [ydoc, uuid],
  );

  return { uuid, name, rename };
}

/**
 * The guest's send: registers the channel in its own change, so observers
 * see the channel before its first message, then appends the message.
 */
export function sendAsGuest(doc: Y.Doc, guest: { uuid: string; name: string }, text: string): ChatMessage | null {
  if (!text.trim()) return null;
  const registry = chatRegistryOf(doc);
  if (!registry.has(guest.uuid))
    doc.transact(() => registry.set(guest.uuid, { name: guest.name, firstMessageAt: Date.now() }));
  return appendChatMessage(doc, chatChannelName(guest.uuid), "guest", guest.name, text);
}

export function useGuestSend(ydoc: Y.Doc, guest: GuestIdentity): (text: string) => void {
  const ref = useRef(guest);
  ref.current = guest;
  return useCallback((text: string) => void sendAsGuest(ydoc, ref.current, text), [ydoc]);
}
