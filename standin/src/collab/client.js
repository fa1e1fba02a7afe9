// A Node client of the collaboration server for tests and scripts: the same
// provider the application uses, over the `ws` package.
import { HocuspocusProvider } from "@hocuspocus/provider";
import WebSocket from "ws";
import * as Y from "yjs";

export function connectCollab({ url, name, token, document = new Y.Doc() }) {
  const events = { statuses: [], authFailures: [] };
  let resolveSynced;
  const synced = new Promise((r) => (resolveSynced = r));
  const provider = new HocuspocusProvider({
    url,
    name,
    document,
    token,
    WebSocketPolyfill: WebSocket,
    onStatus: ({ status }) => events.statuses.push(status),
    onSynced: ({ state }) => state && resolveSynced(),
    onAuthenticationFailed: ({ reason }) => events.authFailures.push(reason),
  });
  const text = () => document.getXmlFragment("default").toString();
  return {
    provider,
    document,
    events,
    synced,
    text,
    /** Appends a paragraph holding `value` in the editor's XML mapping. */
    appendParagraph(value) {
      const p = new Y.XmlElement("paragraph");
      const t = new Y.XmlText();
      t.insert(0, value);
      p.insert(0, [t]);
      const fragment = document.getXmlFragment("default");
      fragment.insert(fragment.length, [p]);
    },
    /** Shows this client's caret at `index` in the last paragraph's text. */
    placeCaretInLastParagraph(index) {
      const fragment = document.getXmlFragment("default");
      const text = fragment.get(fragment.length - 1)?.get(0);
      if (!(text instanceof Y.XmlText)) throw new Error("the last block holds no text");
      const at = Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(text, index));
      provider.setAwarenessField("cursor", { anchor: at, head: at });
    },
    destroy() {
      provider.destroy();
    },
  };
}

/** Polls until `check` holds or the time is up. */
export async function waitFor(check, { timeoutMs = 10_000, stepMs = 20, what = "condition" } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}
