// A stand-in for the object the desktop shell injects into its pages.
import { vi } from "vitest";
import type { CorvaneGlobal, InvokeArgs } from "@shell/platform/invoke";

export type Answer = unknown;

export interface FakeShell {
  readonly global: CorvaneGlobal;
  readonly calls: Array<{ cmd: string; args: InvokeArgs }>;
  /** Answers by command; an Error or a `{ reject }` record rejects. */
  answers: Record<string, Answer>;
  emit(event: string, payload: unknown): void;
  /** Sends a message on a channel the page created. */
  send(channel: unknown, message: unknown): void;
  listenerCount(event: string): number;
}

export function installFakeShell(label = "main"): FakeShell {
  const calls: FakeShell["calls"] = [];
  const listeners = new Map<string, Map<number, (payload: unknown) => void>>();
  const channels = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  const shell: FakeShell = {
    calls,
    answers: {},
    global: {
      label,
      invoke: vi.fn(async (cmd: string, args: InvokeArgs) => {
        calls.push({ cmd, args });
        if (!(cmd in shell.answers)) return null;
        const answer = shell.answers[cmd];
        const value = typeof answer === "function" ? (answer as (a: InvokeArgs) => unknown)(args) : answer;
        if (value instanceof Error) throw value;
        if (typeof value === "object" && value !== null && "reject" in value)
          throw (value as { reject: unknown }).reject;
        return value;
      }),
      listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
        const id = nextId++;
        if (!listeners.has(event)) listeners.set(event, new Map());
        listeners.get(event)!.set(id, handler);
        return id;
      }),
      unlisten: vi.fn(async (event: string, id: number) => {
        listeners.get(event)?.delete(id);
      }),
      channel: vi.fn((onmessage: (message: unknown) => void) => {
        const id = nextId++;
        channels.set(id, onmessage);
        return { __channel: id };
      }),
    },
    emit(event, payload) {
      for (const handler of listeners.get(event)?.values() ?? []) handler(payload);
    },
    send(channel, message) {
      channels.get((channel as { __channel: number }).__channel)?.(message);
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0;
    },
  };
  (window as unknown as { __CORVANE__?: CorvaneGlobal }).__CORVANE__ = shell.global;
  return shell;
}

export function removeFakeShell(): void {
  delete (window as unknown as { __CORVANE__?: unknown }).__CORVANE__;
}
