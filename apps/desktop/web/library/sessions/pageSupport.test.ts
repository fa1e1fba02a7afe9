import "@shell/i18n";
import { afterEach, describe, expect, it, vi } from "vitest";
import { copySessionId } from "./pageSupport";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));

afterEach(() => vi.clearAllMocks());

describe("copySessionId", () => {
  it.each([
    ["a write that resolves shows the toast", () => Promise.resolve(), 1, 0],
    ["a refused write shows none and logs a warning", () => Promise.reject(new Error("denied")), 0, 1],
  ])("%s", async (_name, writeText, shown, warned) => {
    vi.stubGlobal("navigator", { clipboard: { writeText: vi.fn(writeText) } });
    const log = { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
    copySessionId("s-1", log);
    expect(toasts.success).not.toHaveBeenCalled();
    await new Promise((r) => setTimeout(r, 0));
    expect(toasts.success).toHaveBeenCalledTimes(shown);
    expect(log.warn).toHaveBeenCalledTimes(warned);
    vi.unstubAllGlobals();
  });
});
