// Calls into the desktop shell and its events, over the object the shell
// injects into every page of the application origin.

export type InvokeArgs = Record<string, unknown>;

/** What the desktop shell puts on `window.__CORVANE__`. */
export interface CorvaneGlobal {
  readonly label: string;
  invoke(cmd: string, args: InvokeArgs, bytes?: ArrayBuffer | ArrayBufferView): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): unknown;
  /** A channel object to pass as a command argument; native messages reach `onmessage`. */
  channel?(onmessage: (message: unknown) => void): unknown;
}

export interface NativeEvent<T> {
  readonly event: string;
  readonly payload: T;
}

export type UnlistenFn = () => void;

/** The native event a close request becomes while the window's page listens to it. */
export const CLOSE_REQUESTED_EVENT = "corvane://close-requested";

export class NotDesktopError extends Error {
  constructor() {
    super("The desktop shell is not available");
    this.name = "NotDesktopError";
  }
}

export function nativeGlobal(): CorvaneGlobal | null {
  if (typeof window === "undefined") return null;
  const candidate = (window as unknown as { __CORVANE__?: unknown }).__CORVANE__;
  if (typeof candidate !== "object" || candidate === null) return null;
  const g = candidate as Partial<CorvaneGlobal>;
  if (typeof g.invoke !== "function" || typeof g.listen !== "function" || typeof g.unlisten !== "function") return null;
  return g as CorvaneGlobal;
}

/** The label of the window this page runs in, or null outside the shell. */
export function currentWindowLabel(): string | null {
  const g = nativeGlobal();
  return g && typeof g.label === "string" ? g.label : null;
}

/**
 * Calls a native command. Resolves with its JSON answer (an ArrayBuffer for a
 * raw-byte answer); rejects with the command's own failure value.
 */
export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const g = nativeGlobal();
  if (!g) return Promise.reject(new NotDesktopError());
  try {
    return Promise.resolve(g.invoke(cmd, args)) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Calls a native command with raw bytes beside its arguments (sound batches). */
export function invokeWithBytes<T = unknown>(
  cmd: string,
  args: InvokeArgs,
  bytes: ArrayBuffer | ArrayBufferView,
): Promise<T> {
  const g = nativeGlobal();
  if (!g) return Promise.reject(new NotDesktopError());
  try {
    return Promise.resolve(g.invoke(cmd, args, bytes)) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** The text of a rejection: the value when it is text, an error's message, else "". */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return "";
}

export interface ListenOptions {
  /** Only events addressed to this window label (the shell delivers no others). */
  readonly target?: string;
}

/**
 * Registers a handler for a native event. Resolves to an unsubscribe
 * operation that may be called any number of times.
 */
export async function listen<T = unknown>(
  event: string,
  handler: (event: NativeEvent<T>) => void,
  options: ListenOptions = {},
): Promise<UnlistenFn> {
  const g = nativeGlobal();
  if (!g) throw new NotDesktopError();
  const own = g.label;
  if (options.target !== undefined && options.target !== own) {
    // Events for another window never reach this page.
    return () => {};
  }
  const id = await g.listen(event, (payload) => handler({ event, payload: payload as T }));
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    unlisten(event, id).catch(() => {});
  };
}

export async function unlisten(event: string, id: number): Promise<void> {
  const g = nativeGlobal();
  if (!g) return;
  await g.unlisten(event, id);
}

/** Sends an event to every window. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>("plugin:event|emit", { event, payload: payload ?? null });
}

/** Sends an event to the one window with this label. */
export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invoke<void>("plugin:event|emit_to", { target, event, payload: payload ?? null });
}

/**
 * A channel to pass as a command argument (the native screen recorder's
 * preview frames); messages arrive at `onmessage` in the order sent.
 */
export function createChannel<T = unknown>(onmessage: (message: T) => void): unknown {
  const g = nativeGlobal();
  if (!g || typeof g.channel !== "function") throw new NotDesktopError();
  return g.channel((message) => onmessage(message as T));
}
