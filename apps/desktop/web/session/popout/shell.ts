// The desktop shell as the pop-out modules see it: the injected object of the
// window they run in, or none outside the shell. Tests hand each window its own.
import { nativeGlobal, type CorvaneGlobal } from "@shell/platform/invoke";

export type PopoutShell = Pick<CorvaneGlobal, "label" | "invoke" | "listen" | "unlisten">;
export type ShellSource = () => PopoutShell | null;

export const globalShell: ShellSource = () => nativeGlobal();

/** The event the shell sends a window whose page listens for close requests. */
export const CLOSE_REQUESTED_EVENT = "corvane://close-requested";

/** Calls a command; a throw inside the shell becomes a rejection. */
export function call(shell: PopoutShell, cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    return Promise.resolve(shell.invoke(cmd, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Subscribes; answers the unsubscribe, which reports the shell's refusal
 * through `onUnlistenFailed` and does nothing a second time.
 */
export async function subscribe(
  shell: PopoutShell,
  event: string,
  handler: (payload: unknown) => void,
  onUnlistenFailed: (error: unknown) => void,
): Promise<() => void> {
  const id = await shell.listen(event, handler);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    try {
      Promise.resolve(shell.unlisten(event, id)).catch(onUnlistenFailed);
    } catch (error) {
      onUnlistenFailed(error);
    }
  };
}

/**
 * Holds a subscription that completes later: `stop` before it completes
 * unsubscribes the moment it arrives.
 */
export function holdSubscription(pending: Promise<() => void>): () => void {
  let stopped = false;
  let unsubscribe: (() => void) | null = null;
  void pending.then((fn) => {
    if (stopped) fn();
    else unsubscribe = fn;
  });
  return () => {
    if (stopped) return;
    stopped = true;
    unsubscribe?.();
  };
}
