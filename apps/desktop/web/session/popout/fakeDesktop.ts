// An in-memory desktop shell for tests: a registry of windows, each with the
// object its page would get, events routed between them, close requests that
// reach a listening page, and the forwarder's rules for pop-out requests.
import type { PopoutShell } from "./shell";
import { CLOSE_REQUESTED_EVENT } from "./shell";

const FORWARDED = new Set([
  "cv:seek-request",
  "cv:add-bookmark",
  "cv:bookmark-remove",
  "cv:bookmark-colour",
  "cv:popout-lifecycle",
  "cv:add-to-notes-request",
]);

type Handler = (payload: unknown) => void;
export type Override = (args: Record<string, unknown>, caller: string) => unknown;

export interface FakeWindow {
  readonly label: string;
  readonly shell: PopoutShell;
  readonly options: Record<string, unknown>;
  /** Every event delivered to this window's listeners, in order. */
  readonly received: Array<{ event: string; payload: unknown }>;
  focusCount: number;
  /** How often its close hook said the window stays open. */
  keptOpen: number;
  destroyed: boolean;
  listenerCount(event: string): number;
}

const wire = (value: unknown): unknown => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
const validLabel = (label: string) => /^panel-[A-Za-z0-9_-]{1,194}$/.test(label);

export class FakeDesktop {
  private readonly windows = new Map<string, FakeWindow & { listeners: Map<string, Map<number, Handler>> }>();
  private nextId = 1;
  /** Per command: replaces the shell's answer; a throw rejects. */
  readonly overrides = new Map<string, Override>();
  /** While set, subscriptions wait for `releaseListens`. */
  holdListens = false;
  private held: Array<() => void> = [];
  readonly calls: Array<{ caller: string; cmd: string; args: Record<string, unknown> }> = [];

  constructor(labels: string[] = ["main"]) {
    for (const l of labels) this.addWindow(l, {});
  }

  window(label: string): FakeWindow | undefined {
    return this.windows.get(label);
  }

  labels(): string[] {
    return [...this.windows.keys()];
  }

  releaseListens(): void {
    const held = this.held;
    this.held = [];
    for (const go of held) go();
  }

  /** Delivers an event as the shell would, to one window or to all. */
  deliver(event: string, payload: unknown, target?: string): void {
    const targets = target === undefined ? [...this.windows.values()] : [this.windows.get(target)].filter((w) => !!w);
    for (const w of targets) {
      const handlers = w.listeners.get(event);
      if (!handlers || handlers.size === 0) continue;
      const body = wire(payload);
      w.received.push({ event, payload: body });
      for (const h of [...handlers.values()]) h(body);
    }
  }

  /** The system close button of a window. */
  pressClose(label: string): void {
    this.requestClose(label);
  }

  addWindow(label: string, options: Record<string, unknown>): FakeWindow {
    const listeners = new Map<string, Map<number, Handler>>();
    const shell: PopoutShell = {
      label,
      invoke: (cmd, args) => this.invoke(label, cmd, args ?? {}),
      listen: (event, handler) => this.listen(label, event, handler as Handler),
      unlisten: async (event, id) => {
        const w = this.windows.get(label);
        if (!w) throw new Error(`window not found: ${label}`);
        w.listeners.get(event)?.delete(id);
      },
    };
    const w = {
      label,
      shell,
      options,
      received: [] as Array<{ event: string; payload: unknown }>,
      focusCount: 0,
      keptOpen: 0,
      destroyed: false,
      listeners,
      listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    };
    this.windows.set(label, w);
    return w;
  }

  destroy(label: string): void {
    const w = this.windows.get(label);
    if (!w) return;
    w.destroyed = true;
    w.listeners.clear();
    this.windows.delete(label);
  }

  private requestClose(label: string): void {
    const w = this.windows.get(label);
    if (!w) return;
    if ((w.listeners.get(CLOSE_REQUESTED_EVENT)?.size ?? 0) > 0) this.deliver(CLOSE_REQUESTED_EVENT, null, label);
    else this.destroy(label);
  }

  private listen(label: string, event: string, handler: Handler): Promise<number> {
    const register = () => {
      const w = this.windows.get(label);
      if (!w) throw new Error(`window not found: ${label}`);
      const id = this.nextId++;
      if (!w.listeners.has(event)) w.listeners.set(event, new Map());
      w.listeners.get(event)!.set(id, handler);
      return id;
    };
    if (!this.holdListens) return Promise.resolve().then(register);
    return new Promise((resolve, reject) =>
      this.held.push(() => {
        try {
          resolve(register());
        } catch (e) {
          reject(e);
        }
      }),
    );
  }

  private async invoke(caller: string, cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ caller, cmd, args });
    await Promise.resolve();
    const override = this.overrides.get(cmd);
    if (override) return override(args, caller);
    return this.answer(caller, cmd, args);
  }

  /** The shell's own answer, for overrides that wrap it. */
  answer(caller: string, cmd: string, args: Record<string, unknown>): unknown {
    const target = typeof args.label === "string" ? args.label : caller;
    const acting = () => {
      // Only main changes other windows; a pop-out may focus main.
      if (target !== caller && caller !== "main" && !(cmd === "plugin:window|set_focus" && target === "main"))
        throw `${cmd} refused: window ${caller} may act only on itself, not on ${target}`;
      if (!this.windows.has(target)) throw `window not found: ${target}`;
    };
    switch (cmd) {
      case "plugin:window|get_all_windows":
        return this.labels();
      case "plugin:webview|create_webview_window": {
        if (caller !== "main") throw "create_webview_window is not allowed for this window";
        const options = (args.options ?? {}) as Record<string, unknown>;
        const label = String(options.label);
        if (!validLabel(label))
          throw `create_webview_window: pop-out labels are "panel-<sessionId>-<panelId>", not ${label}`;
        if (this.windows.has(label)) throw `create_webview_window: a window labelled ${label} already exists`;
        this.addWindow(label, options);
        return null;
      }
      case "plugin:window|set_focus":
        acting();
        this.windows.get(target)!.focusCount++;
        return null;
      case "plugin:window|close":
        acting();
        this.requestClose(target);
        return null;
      case "plugin:window|keep_open":
        if (target !== caller) throw `a window may keep only itself open, not ${target}`;
        this.windows.get(caller)!.keptOpen++;
        return null;
      case "plugin:window|destroy":
        if (target !== caller) throw `a window may destroy only itself, not ${target}`;
        this.destroy(caller);
        return null;
      case "plugin:event|emit":
        if (caller !== "main") throw "plugin:event|emit is not allowed for this window";
        this.deliver(String(args.event), args.payload);
        return null;
      case "plugin:event|emit_to":
        if (caller !== "main") throw "plugin:event|emit_to is not allowed for this window";
        this.deliver(String(args.event), args.payload, String(args.target));
        return null;
      case "popout_emit": {
        const event = String(args.event);
        if (!caller.startsWith("panel-")) throw `popout_emit rejected: caller '${caller}' is not a pop-out window`;
        if (!FORWARDED.has(event)) throw `popout_emit rejected: '${event}' is not an allowed pop-out mutation`;
        const payload = args.payload;
        if (typeof payload !== "object" || payload === null || Array.isArray(payload))
          throw `popout_emit rejected: '${event}' payload must be a JSON object, so the verified sender can be stamped`;
        if (!this.windows.has("main")) throw `popout_emit: failed to forward '${event}' to main: window not found`;
        this.deliver(event, { ...payload, sourceLabel: caller }, "main");
        return null;
      }
      default:
        return null;
    }
  }
}
