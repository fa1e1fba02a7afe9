import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLogger, LOG_THRESHOLD } from "@shell/lib/logger";

describe("createLogger", () => {
  const spies = {
    log: vi.spyOn(console, "log"),
    info: vi.spyOn(console, "info"),
    warn: vi.spyOn(console, "warn"),
    error: vi.spyOn(console, "error"),
  };

  beforeEach(() => {
    for (const spy of Object.values(spies)) spy.mockReset().mockImplementation(() => {});
    vi.useFakeTimers();
    // 14:00 local in a zone five hours behind UTC is 19:00 UTC.
    vi.setSystemTime(new Date("2026-04-06T19:00:00.000Z"));
  });
  afterEach(() => vi.useRealTimers());

  it("has a fixed error threshold", () => {
    expect(LOG_THRESHOLD).toBe("error");
  });

  it.each([
    ["debug", "log"],
    ["info", "info"],
    ["warn", "warn"],
  ] as const)("writes nothing for %s", (level, method) => {
    createLogger("Quiet")[level]("hidden", { a: 1 });
    expect(spies[method]).not.toHaveBeenCalled();
  });

  it("writes an error line with a UTC time, level and name prefix in bold red", () => {
    createLogger("Auth").error("x");
    expect(spies.error).toHaveBeenCalledTimes(1);
    expect(spies.error.mock.calls[0]).toEqual([
      "%c[19:00:00.000] [ERROR] [Auth]",
      "color: #dc3545; font-weight: bold",
      "x",
    ]);
  });

  it.each([
    ["no data", [], 3],
    ["undefined", [undefined], 3],
    ["null", [null], 4],
    ["an object", [{ code: 1 }], 4],
    ["zero", [0], 4],
  ] as const)("passes the data value only when given (%s)", (_name, rest, count) => {
    (createLogger("Data").error as (m: string, ...d: unknown[]) => void)("m", ...rest);
    expect(spies.error.mock.calls[0]).toHaveLength(count);
    if (count === 4) expect(spies.error.mock.calls[0]?.[3]).toBe(rest[0]);
  });

  it("never throws when the console does", () => {
    spies.error.mockImplementation(() => {
      throw new Error("broken console");
    });
    expect(() => createLogger("Safe").error("m")).not.toThrow();
  });
});
