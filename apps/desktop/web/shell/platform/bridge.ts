// The shell's wrappers round the desktop platform. Each asks `isDesktop`
// first; in a browser it does the web equivalent or answers a fixed value, and
// on the desktop a platform failure becomes a warning and a neutral value.
// The desktop modules load on first use, so a browser never loads them.
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { invoke } from "@shell/platform/invoke";
import type { KeyValueStore } from "@shell/platform/desktop/store";
import type { CloseRequest } from "@shell/platform/desktop/window";

export type { KeyValueStore } from "@shell/platform/desktop/store";
export type { CloseRequest } from "@shell/platform/desktop/window";
export { CLOSE_REQUESTED_EVENT } from "@shell/platform/invoke";

const openerLog = createLogger("OpenExternalUrl");
const windowLog = createLogger("WindowControls");
const zoomLog = createLogger("WebviewZoom");
const updaterLog = createLogger("Updater");

function lazy<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () => {
    if (!pending) {
      pending = load();
      // A failed load may be retried by the next call.
      pending.catch(() => {
        pending = null;
      });
    }
    return pending;
  };
}

const windowModule = lazy(() => import("@shell/platform/desktop/window"));
const webviewModule = lazy(() => import("@shell/platform/desktop/webview"));
const openerModule = lazy(() => import("@shell/platform/desktop/opener"));
const storeModule = lazy(() => import("@shell/platform/desktop/store"));

const ALLOWED_SCHEMES = new Set(["http:", "https:"]);

/**
 * Opens an outside address with the system's handler (desktop) or in a new
 * browsing context (web). Only http and https addresses are opened.
 */
export async function openExternalUrl(url: string): Promise<boolean> {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    openerLog.warn(`Refusing to open malformed external URL: ${url}`);
    return false;
  }
  if (!ALLOWED_SCHEMES.has(parsed.protocol)) {
    openerLog.warn(`Refusing to open external URL with disallowed scheme: ${parsed.protocol}`);
    return false;
  }
  if (!isDesktop) {
    const opened = window.open(parsed.href, "_blank");
    if (!opened) return false;
    try {
      opened.opener = null;
    } catch {
      // Some browsers make the property read-only; noopener is still implied.
    }
    return true;
  }
  try {
    const opener = await openerModule();
    await opener.openUrl(parsed.href);
    return true;
  } catch (error) {
    openerLog.warn("Failed to open external URL via opener plugin", error);
    return false;
  }
}

export async function minimizeWindow(): Promise<void> {
  if (!isDesktop) return;
  try {
    await (await windowModule()).minimize();
  } catch (error) {
    windowLog.warn("Failed to minimize window", error);
  }
}

export async function toggleMaximizeWindow(): Promise<void> {
  if (!isDesktop) return;
  try {
    await (await windowModule()).toggleMaximize();
  } catch (error) {
    windowLog.warn("Failed to toggle maximize window", error);
  }
}

export async function closeWindow(): Promise<void> {
  if (!isDesktop) return;
  try {
    await (await windowModule()).close();
  } catch (error) {
    windowLog.warn("Failed to close window", error);
  }
}

/**
 * While subscribed, a close request to this window (its title-bar button,
 * `close` from main or from itself) calls `handler` and the window stays; the
 * page ends it with `destroyCurrentWindow`. Rejects when the subscription
 * fails, and in `main`, which may not destroy itself. Outside the shell it
 * answers a function that does nothing. The answer unsubscribes; it may be
 * called any number of times and rejects when the shell refuses.
 */
export async function onCloseRequested(
  handler: (request: CloseRequest) => void | Promise<void>,
): Promise<() => Promise<void>> {
  if (!isDesktop) return async () => {};
  return (await windowModule()).onCloseRequested(handler);
}

/** Removes this window at once (pop-outs only). Rejects on failure. */
export async function destroyCurrentWindow(): Promise<void> {
  if (!isDesktop) return;
  await (await windowModule()).destroyCurrent();
}

/** Brings a window forward: a pop-out may focus `main` or itself. Rejects on failure. */
export async function focusWindow(label: string): Promise<void> {
  if (!isDesktop) return;
  await (await windowModule()).focus(label);
}

/** Null when the state cannot be read, so the caller can choose its own default. */
export async function isWindowDecorated(): Promise<boolean | null> {
  if (!isDesktop) return true;
  try {
    return await (await windowModule()).isDecorated();
  } catch (error) {
    windowLog.warn("Failed to read window decoration state", error);
    return null;
  }
}

export async function isWindowMaximized(): Promise<boolean> {
  if (!isDesktop) return false;
  try {
    return await (await windowModule()).isMaximized();
  } catch (error) {
    windowLog.warn("Failed to read window maximized state", error);
    return false;
  }
}

export async function onWindowResized(callback: () => void): Promise<() => void> {
  const nothing = () => {};
  if (!isDesktop) return nothing;
  try {
    return (await windowModule()).onResized(callback);
  } catch (error) {
    windowLog.warn("Failed to subscribe to window resize", error);
    return nothing;
  }
}

export async function setWebviewZoom(level: number): Promise<boolean> {
  if (!isDesktop) return false;
  try {
    await (await webviewModule()).setZoom(level / 100);
    return true;
  } catch (error) {
    zoomLog.warn("Failed to set webview zoom", error);
    return false;
  }
}

/**
 * Opens the store file of the signed-in user's tokens. Failures reach the
 * caller. Desktop only: in a browser the tokens live in web storage.
 */
export async function loadAuthStore(): Promise<KeyValueStore> {
  const store = await storeModule();
  return store.load("auth.json", { autoSave: true, defaults: {} });
}

/** Mirrors the recording flag to the shell, which refuses updates meanwhile. */
export async function setRecordingActive(active: boolean): Promise<void> {
  if (!isDesktop) return;
  try {
    await invoke("set_recording_active", { active });
  } catch (error) {
    updaterLog.warn("Could not mirror recording state to the updater", error);
  }
}
