import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { Editor } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import * as Y from "yjs";
import { noteSchemaExtensions } from "./schema";
import { SEED_KEY, SEED_MAP, useSeedEmptyCollabDoc, type SeedSupplier } from "./seed";

const editors: Editor[] = [];
function collabEditor(ydoc = new Y.Doc()) {
  const editor = new Editor({
    extensions: [
      ...noteSchemaExtensions({ ownHistory: false }),
      Collaboration.configure({ document: ydoc, field: "default" }),
    ],
  });
  editors.push(editor);
  return { editor, ydoc };
}
const flags = (ydoc: Y.Doc) => ydoc.getMap(SEED_MAP).get(SEED_KEY);
function remoteText(ydoc: Y.Doc, text: string) {
  const other = new Y.Doc();
  Y.applyUpdate(other, Y.encodeStateAsUpdate(ydoc));
  const p = new Y.XmlElement("paragraph");
  const t = new Y.XmlText();
  p.insert(0, [t]);
  t.insert(0, text);
  const fragment = other.getXmlFragment("default");
  fragment.insert(fragment.length, [p]);
  Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(ydoc)), "remote");
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  while (editors.length) editors.pop()!.destroy();
});

const run = (editor: Editor, ydoc: Y.Doc, seedIfEmpty: SeedSupplier, synced = true) =>
  renderHook((p: { synced: boolean }) => useSeedEmptyCollabDoc({ editor, ydoc, synced: p.synced, seedIfEmpty }), {
    initialProps: { synced },
  });

describe("seeding an empty shared document", () => {
  it("content and flag reach another client in one update", async () => {
    const { editor, ydoc } = collabEditor();
    const updates: Uint8Array[] = [];
    ydoc.on("update", (u: Uint8Array) => updates.push(u));
    const { result } = run(editor, ydoc, async () => "<p>Legacy notes</p>");
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(result.current.isSeeding).toBe(false);
    expect(editor.getHTML()).toBe("<p>Legacy notes</p>");
    expect(updates).toHaveLength(1);
    const reader = new Y.Doc();
    Y.applyUpdate(reader, updates[0]!);
    expect(flags(reader)).toBe(true);
    expect(reader.getXmlFragment("default").toString()).toContain("Legacy notes");
  });

  it("remote content within the settle time: the supplier is not called", async () => {
    const { editor, ydoc } = collabEditor();
    const supplier = vi.fn(async () => "<p>seed</p>");
    run(editor, ydoc, supplier);
    await act(async () => vi.advanceTimersByTimeAsync(500));
    remoteText(ydoc, "someone typed");
    await act(async () => vi.advanceTimersByTimeAsync(600));
    expect(supplier).not.toHaveBeenCalled();
    expect(editor.getText()).toBe("someone typed");
  });

  it("a blank seed leaves the flag unset; the same editor does not ask again, a later opening does", async () => {
    const { editor, ydoc } = collabEditor();
    const supplier = vi.fn(async () => "   ");
    const first = run(editor, ydoc, supplier);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    first.rerender({ synced: true });
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(supplier).toHaveBeenCalledTimes(1);
    expect(flags(ydoc)).toBeUndefined();
    first.unmount();
    run(editor, ydoc, supplier);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(supplier).toHaveBeenCalledTimes(2);
  });

  it("seed HTML that gives an empty document does not set the flag", async () => {
    const { editor, ydoc } = collabEditor();
    run(editor, ydoc, async () => "<script>x</script>");
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(editor.isEmpty).toBe(true);
    expect(flags(ydoc)).toBeUndefined();
  });

  it("flag set and content deleted: nobody seeds again", async () => {
    const { editor, ydoc } = collabEditor();
    ydoc.getMap(SEED_MAP).set(SEED_KEY, true);
    const supplier = vi.fn(async () => "<p>seed</p>");
    run(editor, ydoc, supplier);
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(supplier).not.toHaveBeenCalled();
  });

  it("waits for the first sync, and a supplier failure may be retried on the next check", async () => {
    const { editor, ydoc } = collabEditor();
    const supplier = vi.fn<SeedSupplier>().mockRejectedValueOnce(new Error("offline")).mockResolvedValue("<p>ok</p>");
    const h = run(editor, ydoc, supplier, false);
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(supplier).not.toHaveBeenCalled();
    h.rerender({ synced: true });
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(supplier).toHaveBeenCalledTimes(1);
    h.rerender({ synced: false });
    h.rerender({ synced: true });
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(supplier).toHaveBeenCalledTimes(2);
    expect(flags(ydoc)).toBe(true);
  });
});
