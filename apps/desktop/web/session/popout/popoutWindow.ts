// Creating, finding, focusing and closing the panel windows. Every operation
// logs its own failure and answers a neutral value; only opening fails.
import { createLogger } from "@shell/lib/logger";
import { errorText } from "@shell/platform/invoke";
import type { PanelId } from "./protocol";
import { call, CLOSE_REQUESTED_EVENT, globalShell, subscribe, type PopoutShell, type ShellSource } from "./shell";

const log = createLogger("PopoutWindow");

export const MAIN_WINDOW_LABEL = "main";
export const POPOUT_LABEL_PREFIX = "panel-";

const BASE_SIZE = { width: 520, height: 720, minWidth: 360, minHeight: 320 } as const;
export type PopoutSize = { width: number; height: number; minWidth: number; minHeight: number };

/** The window's sizes at a zoom factor, clamped to 0.25 … 4; nonsense leaves them unscaled. */
export function popoutWindowSize(zoomFactor: unknown): PopoutSize {
  if (typeof zoomFactor !== "number" || !Number.isFinite(zoomFactor) || zoomFactor <= 0) return { ...BASE_SIZE };
  const f = Math.min(4, Math.max(0.25, zoomFactor));
  const scale = (v: number) => Math.floor(v * f + 0.5);
  return {
    width: scale(BASE_SIZE.width),
    height: scale(BASE_SIZE.height),
    minWidth: scale(BASE_SIZE.minWidth),
    minHeight: scale(BASE_SIZE.minHeight),
  };
}

export const popoutWindowLabel = (sessionId: string, panelId: PanelId): string =>
  `${POPOUT_LABEL_PREFIX}${sessionId}-${panelId}`;

export const popoutRoute = (sessionId: string, panelId: PanelId): string =>
  `/popout/${encodeURIComponent(sessionId)}/${panelId}`;

export interface OpenPopoutOptions {
  sessionId: string;
  panelId: PanelId;
  title: string;
  zoomFactor?: number;
}

export function createPopoutWindows(source: ShellSource = globalShell) {
  async function labels(shell: PopoutShell): Promise<string[]> {
    const answer = await call(shell, "plugin:window|get_all_windows");
    if (!Array.isArray(answer)) throw new Error("The window list is not a list");
    return answer.filter((l): l is string => typeof l === "string");
  }
  const exists = async (shell: PopoutShell, label: string) => (await labels(shell)).includes(label);

  async function openPopoutWindow({ sessionId, panelId, title, zoomFactor = 1 }: OpenPopoutOptions): Promise<void> {
    const shell = source();
    if (!shell) return;
    const label = popoutWindowLabel(sessionId, panelId);
    let found = false;
    try {
      found = await exists(shell, label);
    } catch {
      // Creation reports a window that is there after all.
    }
    if (found) {
      try {
        await call(shell, "plugin:window|set_focus", { label });
      } catch (error) {
        log.warn(`Failed to focus existing pop-out ${label}`, error);
      }
      return;
    }
    try {
      await call(shell, "plugin:webview|create_webview_window", {
        options: {
          label,
          url: popoutRoute(sessionId, panelId),
          title,
          ...popoutWindowSize(zoomFactor),
          resizable: true,
          dragDropEnabled: false,
          zoomHotkeysEnabled: false,
        },
      });
    } catch (error) {
      // Two openings of one label may race: the other one's window counts.
      let raced = false;
      try {
        raced = await exists(shell, label);
      } catch {
        raced = false;
      }
      if (raced) return;
      log.warn(`Failed to create pop-out window ${label}`, error);
      throw new Error(`Failed to create pop-out window ${label}: ${errorText(error) || String(error)}`);
    }
  }

  /** Runs a window command on the label if that window exists; a failure is logged. */
  async function ifOpen(label: string, cmd: string, failure: string): Promise<void> {
    const shell = source();
    if (!shell) return;
    try {
      if (await exists(shell, label)) await call(shell, cmd, { label });
    } catch (error) {
      log.warn(failure, error);
    }
  }

  function focusPopoutWindow(sessionId: string, panelId: PanelId): Promise<void> {
    const label = popoutWindowLabel(sessionId, panelId);
    return ifOpen(label, "plugin:window|set_focus", `Failed to focus pop-out ${label}`);
  }

  /** A close request, like the window's own close button: its close hook runs first. */
  function closePopoutWindow(sessionId: string, panelId: PanelId): Promise<void> {
    const label = popoutWindowLabel(sessionId, panelId);
    return ifOpen(label, "plugin:window|close", `Failed to close pop-out ${label}`);
  }

  async function closeAllPopoutWindows(): Promise<void> {
    const shell = source();
    if (!shell) return;
    let all: string[];
    try {
      all = await labels(shell);
    } catch (error) {
      log.warn("Failed to close pop-out windows", error);
      return;
    }
    await Promise.all(
      all
        .filter((l) => l.startsWith(POPOUT_LABEL_PREFIX))
        .map((label) => call(shell, "plugin:window|close", { label }).catch(() => undefined)),
    );
  }

  /**
   * From now on a close request to this window runs `callback` and then
   * destroys the window, also when the callback failed; a callback that
   * answers false keeps the window (the user chose to stay).
   */
  async function onCurrentWindowCloseRequested(callback: () => unknown): Promise<() => void> {
    const shell = source();
    if (!shell) return () => undefined;
    let closing = false;
    const onRequest = async () => {
      if (closing) return;
      closing = true;
      try {
        if ((await callback()) === false) {
          closing = false;
          // Otherwise a later close would be taken for a hook that hung, and go without asking.
          await call(shell, "plugin:window|keep_open").catch((error: unknown) =>
            log.warn("Failed to say the window stays open", error),
          );
          return;
        }
      } catch (error) {
        log.warn("Close handler failed; closing anyway", error);
      }
      try {
        await call(shell, "plugin:window|destroy");
      } catch (error) {
        closing = false;
        log.warn("Failed to destroy the window after its close request", error);
      }
    };
    try {
      return await subscribe(
        shell,
        CLOSE_REQUESTED_EVENT,
        () => void onRequest(),
        (error) => log.warn("Failed to unlisten close handler (window likely reloaded)", error),
      );
    } catch (error) {
      log.warn("Failed to register current-window close handler", error);
      return () => undefined;
    }
  }

  async function isPopoutWindowOpen(sessionId: string, panelId: PanelId): Promise<boolean> {
    const shell = source();
    if (!shell) return false;
    const label = popoutWindowLabel(sessionId, panelId);
    try {
      return await exists(shell, label);
    } catch (error) {
      log.warn(`Failed to check whether pop-out ${label} is open`, error);
      return true;
    }
  }

  async function isMainWindowOpen(): Promise<boolean> {
    const shell = source();
    if (!shell) return true;
    try {
      return await exists(shell, MAIN_WINDOW_LABEL);
    } catch (error) {
      log.warn("Failed to check whether the main window is open", error);
      return true;
    }
  }

  function focusMainWindow(): Promise<void> {
    return ifOpen(MAIN_WINDOW_LABEL, "plugin:window|set_focus", "Failed to focus main window");
  }

  return {
    openPopoutWindow,
    focusPopoutWindow,
    closePopoutWindow,
    closeAllPopoutWindows,
    onCurrentWindowCloseRequested,
    isPopoutWindowOpen,
    isMainWindowOpen,
    focusMainWindow,
  };
}

export type PopoutWindows = ReturnType<typeof createPopoutWindows>;

const windows = createPopoutWindows();
export const {
  openPopoutWindow,
  focusPopoutWindow,
  closePopoutWindow,
  closeAllPopoutWindows,
  onCurrentWindowCloseRequested,
  isPopoutWindowOpen,
  isMainWindowOpen,
  focusMainWindow,
} = windows;
