// The review's merged guest chats over 5,000 messages in 100 channels: each
// change rebuilds and re-sorts the whole list (target at most 10 ms). Floor:
// one sort of the same messages already in one array.
import { bench, describe } from "vitest";
import * as Y from "yjs";
import { mergeGuestChats } from "../live/review/useMergedGuestChats";

const doc = new Y.Doc();
const flat: { timestamp: number }[] = [];
doc.transact(() => {
  for (let c = 0; c < 100; c++) {
    doc.getMap("chatRegistry").set(`guest-${c}`, { name: `Guest ${c}`, firstMessageAt: c * 1000 });
    const messages = Array.from({ length: 50 }, (_, i) => ({
      id: `m-${c}-${i}`,
      senderRole: i % 3 ? "guest" : "captioner",
      senderName: i % 3 ? `Guest ${c}` : "Captioner",
      text: `Message ${i} of channel ${c}`,
      timestamp: 1_700_000_000_000 + i * 60_000 + ((c * 7919) % 60_000),
    }));
    doc.getArray(`chat:guest-${c}`).push(messages);
    flat.push(...messages);
  }
});

describe("5,000 chat messages in 100 channels", () => {
  bench("floor: one sort of the messages by time", () => void flat.slice().sort((a, b) => a.timestamp - b.timestamp));
  bench("merge: registry, channels read and checked, stable sort", () => void mergeGuestChats(doc));
});
