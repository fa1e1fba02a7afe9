// Events between the windows: broadcasts from main, sends from a pop-out to
// main through the shell's forwarder, emits to one window, and subscriptions
// that check every payload before handing it on.
import type { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import { call, globalShell, subscribe, type ShellSource } from "./shell";
import { describeProblems } from "./protocol";

const log = createLogger("PopoutBus");

export function createPopoutBus(source: ShellSource = globalShell) {
  function getCurrentWindowLabel(): string | null {
    const shell = source();
    if (!shell) return null;
    try {
      return typeof shell.label === "string" ? shell.label : null;
    } catch (error) {
      log.warn("Failed to read current window label", error);
      return null;
    }
  }

  async function broadcastEvent(event: string, payload: unknown): Promise<void> {
    const shell = source();
    if (!shell) return;
    try {
      await call(shell, "plugin:event|emit", { event, payload });
    } catch (error) {
      log.warn(`Failed to broadcast ${event}`, error);
    }
  }

  async function sendToMain(event: string, payload: unknown): Promise<void> {
    const shell = source();
    if (!shell) return;
    try {
      await call(shell, "popout_emit", { event, payload });
    } catch (error) {
      log.warn(`Failed to send ${event} to main via popout_emit`, error);
    }
  }

  async function emitToWindow(label: string, event: string, payload: unknown): Promise<void> {
    const shell = source();
    if (!shell) return;
    const own = getCurrentWindowLabel();
    const body =
      own !== null && typeof payload === "object" && payload !== null && !Array.isArray(payload)
        ? { ...payload, sourceLabel: own }
        : payload;
    try {
      await call(shell, "plugin:event|emit_to", { target: label, event, payload: body });
    } catch (error) {
      log.warn(`Failed to emit ${event} to ${label}`, error);
    }
  }

  /** Hands on each payload that passes `check`, in its checked form; others are logged and dropped. */
  async function listenValidated<T>(
    event: string,
    check: z.ZodType<T>,
    handler: (payload: T) => void,
  ): Promise<() => void> {
    const shell = source();
    if (!shell) return () => undefined;
    const onPayload = (payload: unknown) => {
      const r = check.safeParse(payload);
      if (!r.success) {
        log.warn(`Dropped malformed ${event} payload: ${describeProblems(r.error)}`);
        return;
      }
      handler(r.data);
    };
    try {
      return await subscribe(shell, event, onPayload, (error) =>
        log.warn(`Failed to unlisten ${event} (window likely reloaded)`, error),
      );
    } catch (error) {
      log.warn(`Failed to subscribe to ${event}`, error);
      return () => undefined;
    }
  }

  return { getCurrentWindowLabel, broadcastEvent, sendToMain, emitToWindow, listenValidated };
}

export type PopoutBus = ReturnType<typeof createPopoutBus>;

export const { getCurrentWindowLabel, broadcastEvent, sendToMain, emitToWindow, listenValidated } = createPopoutBus();
