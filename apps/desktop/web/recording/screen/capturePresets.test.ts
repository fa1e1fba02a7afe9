import { beforeEach, describe, expect, it } from "vitest";
import {
  classifyDisplayMediaError,
  computeVideoBitrate,
  describeError,
  estimateBytesPerHour,
  formatByteSize,
  useScreenRecordingPreferencesStore,
} from "./capturePresets";

const named = (name: string, message: string) => Object.assign(new Error(message), { name });

describe("classifyDisplayMediaError", () => {
  it.each([
    [named("NotAllowedError", "Permission denied by user"), 2000, { kind: "cancelled" }],
    [named("NotAllowedError", "The request was dismissed"), 50, { kind: "cancelled" }],
    [named("NotAllowedError", "Permission denied by system"), 2000, { kind: "permission" }],
    [named("NotAllowedError", "blocked by policy"), 2000, { kind: "permission" }],
    [named("NotAllowedError", "not now"), 100, { kind: "permission" }],
    [named("NotAllowedError", "not now"), 2000, { kind: "cancelled" }],
    [named("NotSupportedError", "no display"), 10, { kind: "unsupported" }],
    [named("AbortError", "the source went away"), 10, { kind: "failed", message: "the source went away" }],
    ["plain text", 10, { kind: "failed", message: "plain text" }],
  ])("%s after %i ms", (error, ms, expected) => {
    expect(classifyDisplayMediaError(error, ms)).toEqual(expected);
  });

  it("describes errors by message, then JSON, then plain form", () => {
    expect(describeError({ message: "", code: 3 })).toBe('{"message":"","code":3}');
    expect(describeError(undefined)).toBe("undefined");
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(describeError(cyclic)).toBe("[object Object]");
  });
});

describe("bit rates and estimates", () => {
  it.each([
    [1920, 1080, "smaller", 2_488_320],
    [1920, 1080, "balanced", 3_110_400],
    [1920, 1080, "sharper", 4_976_640],
    [1280, 720, "balanced", 1_500_000],
    [1280, 720, "sharper", 3_000_000],
    [5120, 2880, "sharper", 25_000_000],
    [0, 0, "balanced", 1_500_000],
    [0, 0, "sharper", 3_000_000],
  ] as const)("%i × %i at %s", (width, height, quality, expected) => {
    expect(computeVideoBitrate({ dimensions: { width, height }, quality })).toBe(expected);
  });

  it("estimates an hour with both sounds", () => {
    const full = estimateBytesPerHour({
      pixelWidth: 1920,
      pixelHeight: 1080,
      quality: "balanced",
      systemAudio: true,
      microphone: true,
    });
    expect(full).toBe(1_529_280_000);
    expect(formatByteSize(full, "en-US")).toBe("1.5 GB");
    const small = estimateBytesPerHour({
      pixelWidth: 1280,
      pixelHeight: 720,
      quality: "balanced",
      systemAudio: true,
      microphone: true,
    });
    expect(small).toBe(804_600_000);
    expect(formatByteSize(small, "en-US")).toBe("804.6 MB");
    expect(formatByteSize(small, "not a tag!")).toBe("804.6 MB");
  });
});

describe("saved quality", () => {
  beforeEach(() => localStorage.clear());
  it.each([
    [{ state: { quality: "ultra" }, version: 0 }, "balanced"],
    [{ state: 7, version: 0 }, "balanced"],
    [{ state: { quality: "sharper" }, version: 0 }, "sharper"],
  ])("loads %j as %s", async (stored, expected) => {
    localStorage.setItem("cv-screen-recording-preferences", JSON.stringify(stored));
    await useScreenRecordingPreferencesStore.persist.rehydrate();
    expect(useScreenRecordingPreferencesStore.getState().quality).toBe(expected);
  });
});
