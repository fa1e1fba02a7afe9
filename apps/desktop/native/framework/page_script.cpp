/*
 * Produces the JavaScript through which a page calls native commands and receives native events. A
 * call goes out as a POST to the ipc origin with the key in a header; a successful octet-stream
 * reply resolves to an ArrayBuffer, other successes to parsed JSON, and a failed status throws the
 * parsed body. Events come in through __CORVANE_DISPATCH__, which drops them unless the key
 * matches, then hands them to a channel by its number or to the listeners of that event name.
 * bridge_script fills in the key and label and appends the plugin scripts.
 */
#include "framework/page_script.hpp"

#include <nlohmann/json.hpp>

namespace corvane::fw {
namespace {
// The bridge. It captures fetch before any page script can replace it and
// keeps the invoke key in its closure.
constexpr const char* kBridge = R"JS((function () {
  'use strict';
  if (window.__CORVANE__ || location.protocol !== 'cvapp:' || location.host !== 'localhost') return;
  const KEY = @KEY@;
  const LABEL = @LABEL@;
  const IPC = 'ipc://localhost/';
  const post = window.fetch.bind(window);
  const listeners = new Map();
  const channels = new Map();
  let nextId = 1;
  let bytesChain = Promise.resolve();

  // Bytes beside the arguments travel length-prefixed in one body.
  function withBytes(json, bytes) {
    const text = new TextEncoder().encode(json);
    const data = ArrayBuffer.isView(bytes)
      ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)
      : new Uint8Array(bytes);
    const out = new Uint8Array(4 + text.length + data.length);
    new DataView(out.buffer).setUint32(0, text.length, true);
    out.set(text, 4);
    out.set(data, 4 + text.length);
    return out;
  }

  async function invoke(cmd, args, bytes) {
    let body;
    try {
      body = JSON.stringify(args === undefined ? {} : args);
    } catch (e) {
      throw 'invalid args for command ' + cmd + ': ' + String(e);
    }
    if (body === undefined) body = '{}';
    const binary = bytes instanceof ArrayBuffer || ArrayBuffer.isView(bytes);
    const response = await post(IPC + encodeURIComponent(String(cmd)), {
      method: 'POST',
      headers: {
        'Content-Type': binary ? 'application/x-corvane-args-bytes' : 'application/json',
        'X-Corvane-Key': KEY,
      },
      body: binary ? withBytes(body, bytes) : body,
      cache: 'no-store',
    });
    const type = response.headers.get('content-type') || '';
    if (response.ok && type.startsWith('application/octet-stream')) return response.arrayBuffer();
    const text = await response.text();
    let value;
    try {
      value = text ? JSON.parse(text) : null;
    } catch (_) {
      value = text;
    }
    if (!response.ok) throw value;
    return value;
  }

  function deliver(event, payload) {
    if (event.startsWith('__CHANNEL__:')) {
      const channel = channels.get(Number(event.slice(12)));
      if (channel && typeof channel.onmessage === 'function') {
        try { channel.onmessage(payload); } catch (e) { console.error(e); }
      }
      return;
    }
    for (const entry of Array.from(listeners.values())) {
      if (entry.event !== event) continue;
      try { entry.handler(payload, event); } catch (e) { console.error(e); }
    }
  }

  function dispatch(key, event, payload, ticket) {
    if (key !== KEY || typeof event !== 'string') return;
    if (typeof ticket === 'number') {
      // Byte events are fetched one after another so they keep their order.
      bytesChain = bytesChain
        .then(() => invoke('__event_bytes', { ticket }))
        .then((buffer) => deliver(event, buffer), () => {});
      return;
    }
    deliver(event, payload);
  }

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw 'listen needs a handler function';
    const id = nextId++;
    listeners.set(id, { event: String(event), handler });
    try {
      await invoke('plugin:event|listen', { event: String(event), handler: id });
    } catch (e) {
      listeners.delete(id);
      throw e;
    }
    return id;
  }

  async function unlisten(event, id) {
    if (!listeners.delete(id)) return;
    await invoke('plugin:event|unlisten', { event: String(event), eventId: id });
  }

  function channel(onmessage) {
    const id = nextId++;
    const object = {
      id,
      onmessage,
      toJSON() { return '__CHANNEL__:' + id; },
      close() { channels.delete(id); },
    };
    channels.set(id, object);
    return object;
  }

  Object.defineProperty(window, '__CORVANE_DISPATCH__', { value: dispatch, writable: false, configurable: false });
  Object.defineProperty(window, '__CORVANE__', {
    value: Object.freeze({ label: LABEL, invoke, listen, unlisten, channel }),
    writable: false,
    configurable: false,
  });
})();
)JS";

// Replaces the first occurrence only and does nothing when the marker is missing, so each marker
// must stand just once in the bridge text.
void replace(std::string& text, std::string_view marker, const std::string& value) {
  auto at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
}
}  // namespace

std::string bridge_script(std::string_view label, std::string_view key, std::string_view extra) {
  // In the bridge, listen stores its handler before telling the native side, so an event sent
  // while that call is pending still finds it; a failed call removes it again. Byte events arrive
  // as a ticket, and a failed fetch drops that event while the chain goes on. Listeners and
  // channels draw ids from one counter; a channel is sent as text such as __CHANNEL__:7, and
  // deliver reads the 7 after the twelve-character prefix.
  std::string script = kBridge;
  // Dumping as JSON yields a quoted, escaped literal, so a quote inside the value cannot end the
  // string. The key goes in first, so a label that contains @KEY@ stays plain text.
  replace(script, "@KEY@", nlohmann::json(std::string(key)).dump());
  // Invalid UTF-8 in the label becomes replacement characters; the default handler, used for the
  // key, would throw.
  replace(script, "@LABEL@",
          nlohmann::json(std::string(label)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!extra.empty()) {
    // Plugin scripts run only where the bridge exists.
    script += "if (window.__CORVANE__) {\n";
    // Inside the block, top-level let and const of the plugin scripts stay out of the page's
    // global scope.
    script += extra;
    // The leading newline keeps a closing line comment in `extra` from swallowing the brace.
    script += "\n}\n";
  }
  return script;
}

}  // namespace corvane::fw
