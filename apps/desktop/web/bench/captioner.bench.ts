// Caption appends and chat counts as a long session grows.
// Targets: one appended line at 3,000 paragraphs at most 10 ms, beside a floor
// (the same document's text read once); the per-update message counts over
// 200 guest channels at most 1 ms, beside a floor (200 map reads).
import { bench, describe } from "vitest";
import { Editor } from "@tiptap/core";
import * as Y from "yjs";
import { captionEditorExtensions } from "../live/captioning/editor/captionEditorExtensions";
import { appendCaptionText } from "../live/captioning/editor/appendText";
import { countChannels } from "../live/captioning/chatPanel";
import { chatChannelName, chatChannelOf } from "../live/captioning/captionDoc";

const doc = new Y.Doc();
const editor = new Editor({ element: document.createElement("div"), extensions: captionEditorExtensions(doc) });
for (let i = 0; i < 3000; i++) appendCaptionText(editor, `Paragraph ${i} of the lecture about energy storage.`);

describe("appendText at 3,000 paragraphs (target ≤ 10 ms)", () => {
  bench("append one committed line", () => {
    appendCaptionText(editor, "A new committed line from the speech service.");
  });
  bench("floor: read the document's text once", () => {
    editor.state.doc.textContent.length;
  });
});

const chatDoc = new Y.Doc();
const uuids = Array.from({ length: 200 }, (_, i) => `guest-${i}`);
for (const uuid of uuids)
  chatChannelOf(chatDoc, chatChannelName(uuid)).push(
    Array.from({ length: 20 }, (_, j) => ({
      id: `${uuid}-${j}`,
      senderRole: "guest",
      senderName: "G",
      text: "hi",
      timestamp: j,
    })),
  );
let counts = new Map<string, number>();

describe("useChatMessageCounts per update with 200 channels (target ≤ 1 ms)", () => {
  bench("count every channel after an update", () => {
    counts = countChannels(chatDoc, uuids, counts);
  });
  bench("floor: 200 map reads", () => {
    let n = 0;
    for (const uuid of uuids) n += counts.get(uuid) ?? 0;
    return void n;
  });
});
