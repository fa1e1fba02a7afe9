import { afterEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";

const { instances, FakeProvider } = vi.hoisted(() => {
  const instances: InstanceType<typeof FakeProvider>[] = [];
  class FakeProvider {
    hasUnsyncedChanges = false;
    destroyed = false;
    listeners = new Map<string, (e: { number: number }) => void>();
    awareness = { setLocalState: () => undefined };
    constructor(readonly config: { onStatus: (e: { status: string }) => void }) {
      instances.push(this);
    }
    on(name: string, fn: (e: { number: number }) => void) {
      this.listeners.set(name, fn);
    }
    off(name: string) {
      this.listeners.delete(name);
    }
    destroy() {
      this.destroyed = true;
    }
  }
  return { instances, FakeProvider };
});

vi.mock("@hocuspocus/provider", () => ({ HocuspocusProvider: FakeProvider }));
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

import { hocuspocusCaptionProvider } from "./useCaptionDoc";

function make() {
  const provider = hocuspocusCaptionProvider({
    url: "ws://h/c",
    name: "s",
    document: new Y.Doc(),
    token: "t",
    onStatus: () => undefined,
  });
  return { provider, fake: instances.at(-1)! };
}

afterEach(() => vi.useRealTimers());

describe("closing the caption document's connection", () => {
  it("waits for the server to take the last writes", () => {
    const { provider, fake } = make();
    fake.config.onStatus({ status: "connected" });
    fake.hasUnsyncedChanges = true;
    provider.destroy();
    expect(fake.destroyed).toBe(false);
    fake.listeners.get("unsyncedChanges")!({ number: 1 });
    expect(fake.destroyed).toBe(false);
    fake.listeners.get("unsyncedChanges")!({ number: 0 });
    expect(fake.destroyed).toBe(true);
  });

  it("closes after at most 2 s when the server does not answer", () => {
    vi.useFakeTimers();
    const { provider, fake } = make();
    fake.config.onStatus({ status: "connected" });
    fake.hasUnsyncedChanges = true;
    provider.destroy();
    vi.advanceTimersByTime(1999);
    expect(fake.destroyed).toBe(false);
    vi.advanceTimersByTime(1);
    expect(fake.destroyed).toBe(true);
  });

  it.each([
    ["nothing is pending", "connected", false],
    ["it is not connected", "disconnected", true],
  ])("closes at once when %s", (_, status, pending) => {
    const { provider, fake } = make();
    fake.config.onStatus({ status });
    fake.hasUnsyncedChanges = pending;
    provider.destroy();
    expect(fake.destroyed).toBe(true);
  });
});
