// The caption document of one live session: its root types, the records
// stored in them, and readers that take peers' values as untrusted.
import * as Y from "yjs";
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("CaptionDoc");

export const CAPTION_FRAGMENT = "default";
export const SESSION_META = "sessionMeta";
export const GUEST_REGISTRY = "guestRegistry";
export const CHAT_REGISTRY = "chatRegistry";
export const chatChannelName = (guestUuid: string) => `chat:${guestUuid}`;

export const META_PARTIAL = "partial";
export const META_CAPTIONER_LAST_SEEN = "captionerLastSeen";
export const META_SESSION_ENDED = "sessionEnded";
export const CAPTIONER_PRESENT_MS = 12_000;

export type CaptionRole = "captioner" | "guest";

export interface CaptionSessionMeta {
  partial: string;
  captionerLastSeen: string;
  sessionEnded: boolean;
}

export const guestEntrySchema = z.object({ name: z.string(), joinedAt: z.number().finite() });
export const chatChannelEntrySchema = z.object({ name: z.string(), firstMessageAt: z.number().finite() });
export const chatMessageSchema = z.object({
  id: z.string(),
  senderRole: z.enum(["captioner", "guest"]),
  senderName: z.string(),
  text: z.string().min(1),
  timestamp: z.number().finite(),
});

export type GuestEntry = z.infer<typeof guestEntrySchema>;
export type ChatChannelEntry = z.infer<typeof chatChannelEntrySchema>;
export type ChatMessage = z.infer<typeof chatMessageSchema>;

export const sessionMetaOf = (doc: Y.Doc) => doc.getMap<unknown>(SESSION_META);
export const guestRegistryOf = (doc: Y.Doc) => doc.getMap<unknown>(GUEST_REGISTRY);
export const chatRegistryOf = (doc: Y.Doc) => doc.getMap<unknown>(CHAT_REGISTRY);
export const chatChannelOf = (doc: Y.Doc, arrayName: string) => doc.getArray<unknown>(arrayName);
export const captionFragmentOf = (doc: Y.Doc) => doc.getXmlFragment(CAPTION_FRAGMENT);

const textOr = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);

/** The session state; missing or non-text values read as their defaults. */
export function readSessionMeta(doc: Y.Doc): CaptionSessionMeta {
  const meta = sessionMetaOf(doc);
  return {
    partial: textOr(meta.get(META_PARTIAL), ""),
    captionerLastSeen: textOr(meta.get(META_CAPTIONER_LAST_SEEN), "0"),
    sessionEnded: meta.get(META_SESSION_ENDED) === "true",
  };
}

/** Whether the captioner's last heartbeat is above 0 and under 12 s old by the reader's clock. */
export function isCaptionerPresent(lastSeen: string, now: number): boolean {
  const at = Number(lastSeen);
  return Number.isFinite(at) && at > 0 && now - at < CAPTIONER_PRESENT_MS;
}

/**
 * Warns once per reader and key about a value a peer wrote that does not
 * fit its record, so a bad entry does not flood the log on every change.
 */
export function createSkipWarner(what: string) {
  const warned = new Set<string>();
  return (key: string, issue: unknown) => {
    if (warned.has(key)) return;
    warned.add(key);
    log.warn(`Skipped a malformed ${what}`, { key: key.slice(0, 80), issue });
  };
}

export interface RegistryRow<T> {
  uuid: string;
  entry: T;
}

/** A registry's valid entries, sorted by a time; equal times keep the map's order. */
export function readRegistry<T>(
  map: Y.Map<unknown>,
  schema: z.ZodType<T>,
  timeOf: (e: T) => number,
  warn: (key: string, issue: unknown) => void,
) {
  const rows: RegistryRow<T>[] = [];
  map.forEach((value, key) => {
    const parsed = schema.safeParse(value);
    if (parsed.success) rows.push({ uuid: key, entry: parsed.data });
    else warn(key, parsed.error.issues[0]?.message);
  });
  return rows.sort((a, b) => timeOf(a.entry) - timeOf(b.entry));
}

/** A channel's valid messages in the array's merged order. */
export function readChannel(array: Y.Array<unknown>, warn: (key: string, issue: unknown) => void): ChatMessage[] {
  const out: ChatMessage[] = [];
  array.toArray().forEach((value, index) => {
    const parsed = chatMessageSchema.safeParse(value);
    if (parsed.success) out.push(parsed.data);
    else warn(`#${index}`, parsed.error.issues[0]?.message);
  });
  return out;
}

/**
 * Whether the captions hold anything a reader would see: any element other
 * than a paragraph, or text that is not blank. Text is judged by its
 * characters, not `toString()`, which also spells out the mark tags.
 */
export function captionDocHasContent(fragment: Y.XmlFragment | Y.XmlElement): boolean {
  for (const child of fragment.toArray()) {
    if (child instanceof Y.XmlElement) {
      if (child.nodeName !== "paragraph") return true;
      if (captionDocHasContent(child)) return true;
    } else if (child instanceof Y.XmlText) {
      if (xmlTextContent(child).trim() !== "") return true;
    } else if (child instanceof Y.XmlHook) {
      return true;
    }
  }
  return false;
}

function xmlTextContent(text: Y.XmlText): string {
  let out = "";
  for (const op of text.toDelta() as { insert?: unknown }[]) {
    if (typeof op.insert === "string") out += op.insert;
    // An embedded object is content of its own.
    else if (op.insert !== undefined) out += "\uFFFC";
  }
  return out;
}

/** The least of an editor `isCaptionDocEmpty` reads: its current document. */
export interface EditorDocLike {
  state: { doc: { childCount: number; firstChild: { type: { name: string }; content: { size: number } } | null } };
}

/** True when the editor shows exactly one empty paragraph. */
export function isCaptionDocEmpty(editor: EditorDocLike): boolean {
  const doc = editor.state.doc;
  const first = doc.firstChild;
  return doc.childCount === 1 && first !== null && first.type.name === "paragraph" && first.content.size === 0;
}
