// Window controls of the desktop shell; loaded only inside the shell.
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import {
  CLOSE_REQUESTED_EVENT,
  NotDesktopError,
  currentWindowLabel,
  invoke,
  nativeGlobal,
} from "@shell/platform/invoke";

const booleanAnswer = z.boolean();
const log = createLogger("WindowControls");

export async function minimize(): Promise<void> {
  await invoke("plugin:window|minimize");
}

export async function toggleMaximize(): Promise<void> {
  await invoke("plugin:window|toggle_maximize");
}

export async function close(): Promise<void> {
  await invoke("plugin:window|close");
}

export async function isDecorated(): Promise<boolean> {
  return booleanAnswer.parse(await invoke("plugin:window|is_decorated"));
}

export async function isMaximized(): Promise<boolean> {
  return booleanAnswer.parse(await invoke("plugin:window|is_maximized"));
}

/**
 * The web view fills its window, so the page's own resize event is the
 * window's resize.
 */
export function onResized(callback: () => void): () => void {
  const handler = () => callback();
  window.addEventListener("resize", handler);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    window.removeEventListener("resize", handler);
  };
}

export interface CloseRequest {
  readonly label: string;
}

const closeRequest = z.object({ label: z.string() });

/**
 * While subscribed, a close request to this window reaches `handler` and the
 * window stays until the page destroys it. The answer unsubscribes; its
 * promise rejects when the shell refuses (the page was reloaded meanwhile).
 */
export async function onCloseRequested(
  handler: (request: CloseRequest) => void | Promise<void>,
): Promise<() => Promise<void>> {
  const g = nativeGlobal();
  if (!g) throw new NotDesktopError();
  // `main` may not destroy itself, so a close hook there would hold it open.
  if (g.label === "main") throw new Error("The main window closes through its page's unload, not a close hook");
  const id = await g.listen(CLOSE_REQUESTED_EVENT, (payload) => {
    const parsed = closeRequest.safeParse(payload);
    const request = parsed.success ? parsed.data : { label: currentWindowLabel() ?? "" };
    Promise.resolve()
      .then(() => handler(request))
      .catch((error: unknown) => log.warn("A close request handler failed", error));
  });
  let active = true;
  return async () => {
    if (!active) return;
    active = false;
    await g.unlisten(CLOSE_REQUESTED_EVENT, id);
  };
}

export async function destroyCurrent(): Promise<void> {
  await invoke("plugin:window|destroy");
}

export async function focus(label: string): Promise<void> {
  await invoke("plugin:window|set_focus", { label });
}
