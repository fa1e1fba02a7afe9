import { beforeEach, describe, expect, it, vi } from "vitest";
import { resolveDateFormat, normaliseDateFormat } from "./dateFormats";
import { isInstructor, isNoteTaker, isNoteTakerRole } from "./roles";

describe("the cv-ui entry on loading", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.resetModules();
  });

  it.each([
    [
      "old default DD/MM/YYYY becomes auto",
      { state: { dateFormat: "DD/MM/YYYY", sidebarWidth: 400 }, version: 0 },
      "auto",
      400,
    ],
    ["a chosen format is kept", { state: { dateFormat: "YYYY-MM-DD" }, version: 0 }, "YYYY-MM-DD", 320],
    ["a format outside the list becomes auto", { state: { dateFormat: "YYYY.MM.DD" }, version: 0 }, "auto", 320],
    ["a number becomes auto", { state: { dateFormat: 7 }, version: 0 }, "auto", 320],
    ["a state that is not an object gives the defaults", { state: "nonsense", version: 0 }, "auto", 320],
    ["a null state gives the defaults", { state: null, version: 0 }, "auto", 320],
    ["a value without a version is taken as current", { state: { dateFormat: "DD/MM/YYYY" } }, "DD/MM/YYYY", 320],
  ])("%s", async (_name, stored, dateFormat, sidebarWidth) => {
    localStorage.setItem("cv-ui", JSON.stringify(stored));
    const { useUiPreferencesStore } = await import("@shell/stores/uiPreferencesStore");
    const state = useUiPreferencesStore.getState();
    expect(state.dateFormat).toBe(dateFormat);
    expect(state.sidebarWidth).toBe(sidebarWidth);
    if (typeof (stored as { version?: number }).version === "number") {
      expect(JSON.parse(localStorage.getItem("cv-ui")!).version).toBe(1);
    }
  });

  it("an entry that is not JSON leaves the defaults and is overwritten by the next change", async () => {
    localStorage.setItem("cv-ui", "{oops");
    const { useUiPreferencesStore } = await import("@shell/stores/uiPreferencesStore");
    expect(useUiPreferencesStore.getState().sidebarWidth).toBe(320);
    useUiPreferencesStore.getState().setSidebarCollapsed(true);
    expect(JSON.parse(localStorage.getItem("cv-ui")!)).toEqual({
      state: {
        sidebarWidth: 320,
        sidebarCollapsed: true,
        displayLanguage: "en-US",
        dateFormat: "auto",
        textSize: "medium",
        bulletStyle: "disc",
      },
      version: 1,
    });
  });
});

describe("preference setters", () => {
  it.each([
    [100, 260],
    [260, 260],
    [600, 600],
    [640, 640],
    [900, 640],
  ])("setSidebarWidth(%i) stores %i", async (px, stored) => {
    const { useUiPreferencesStore } = await import("@shell/stores/uiPreferencesStore");
    useUiPreferencesStore.getState().setSidebarWidth(px);
    expect(useUiPreferencesStore.getState().sidebarWidth).toBe(stored);
    expect(JSON.parse(localStorage.getItem("cv-ui")!).state.sidebarWidth).toBe(stored);
  });

  it("the settings tab is kept only when opening with one", async () => {
    const { useUiPreferencesStore } = await import("@shell/stores/uiPreferencesStore");
    const s = () => useUiPreferencesStore.getState();
    s().setSettingsOpen(true, "shortcuts");
    expect([s().settingsOpen, s().settingsTab]).toEqual([true, "shortcuts"]);
    s().setSettingsOpen(false, "shortcuts");
    expect([s().settingsOpen, s().settingsTab]).toEqual([false, null]);
    s().setSettingsOpen(true);
    expect(s().settingsTab).toBeNull();
    expect(JSON.parse(localStorage.getItem("cv-ui")!).state).not.toHaveProperty("settingsOpen");
  });
});

describe("resolveDateFormat", () => {
  it.each([
    ["a concrete setting", "YYYY/MM/DD", { location: "US" }, "YYYY/MM/DD"],
    ["location us", "auto", { location: " us ", deviceLocale: "en-GB" }, "MM/DD/YYYY"],
    [
      "location OTHER falls to the device locale en-CA",
      "auto",
      { location: "OTHER", deviceLocale: "en-CA" },
      "YYYY-MM-DD",
    ],
    ["an unknown location falls to the device", "auto", { location: "DE", deviceLocale: "en-US" }, "MM/DD/YYYY"],
    ["device nb without region", "auto", { deviceLocale: "nb" }, "YYYY-MM-DD"],
    ["zh-Hant-TW has no entry", "auto", { deviceLocale: "zh-Hant-TW" }, "DD/MM/YYYY"],
    ["es-419 has no entry", "auto", { deviceLocale: "es-419" }, "DD/MM/YYYY"],
    ["fr_FR with an underscore", "auto", { deviceLocale: "fr_FR" }, "DD/MM/YYYY"],
    ["nn-NO by region", "auto", { deviceLocale: "nn-NO" }, "YYYY-MM-DD"],
    ["en-us in lower case", "auto", { deviceLocale: "en-us" }, "MM/DD/YYYY"],
  ])("%s", (_name, setting, ctx, expected) => {
    expect(resolveDateFormat(setting, ctx)).toBe(expected);
  });

  it("with no location and no detectable locale gives DD/MM/YYYY", () => {
    const spy = vi.spyOn(Intl, "DateTimeFormat").mockImplementation(function () {
      throw new Error("no formatter");
    });
    const lang = vi.spyOn(navigator, "language", "get").mockReturnValue("");
    try {
      expect(resolveDateFormat("auto", {})).toBe("DD/MM/YYYY");
    } finally {
      spy.mockRestore();
      lang.mockRestore();
    }
  });

  it.each([
    ["auto", "auto"],
    ["MMMM DD, YYYY", "MMMM DD, YYYY"],
    [12, "auto"],
    [null, "auto"],
    ["dd/mm/yyyy", "auto"],
  ])("normaliseDateFormat(%j) is %j", (value, expected) => {
    expect(normaliseDateFormat(value)).toBe(expected);
  });
});

describe("role gates", () => {
  it.each([
    ["Note Taker", true],
    ["note-taker", true],
    ["Service Provider", true],
    ["WORKER", true],
    ["notetakers", false],
    [undefined, false],
    ["student", false],
  ])("role %j is a note-taker role: %s", (role, expected) => {
    expect(isNoteTakerRole(role)).toBe(expected);
    expect(isNoteTaker({ role })).toBe(expected);
  });

  it.each([
    ["  Instructor  ", true],
    ["INSTRUCTOR", true],
    ["instructors", false],
    [undefined, false],
  ])("user_type %j is an instructor: %s", (userType, expected) => {
    expect(isInstructor({ meta: { vantrelAdmin: { user_type: userType } } })).toBe(expected);
  });

  it.each([
    ["no user", null],
    ["no meta", { role: "x" }],
    ["no membership", { meta: {} }],
    ["a null membership", { meta: { vantrelAdmin: null } }],
  ])("%s is neither", (_name, user) => {
    expect(isInstructor(user)).toBe(false);
    expect(isNoteTaker(user)).toBe(false);
  });
});

describe("search history", () => {
  it("keeps five distinct terms per list, newest first, ignoring case", async () => {
    const { useSearchHistoryStore } = await import("@shell/stores/searchHistoryStore");
    const s = () => useSearchHistoryStore.getState();
    s().record("archive", "  Biology ");
    s().record("archive", "biology");
    expect(s().getHistory("archive")).toEqual(["biology"]);
    s().record("archive", "   ");
    expect(s().getHistory("archive")).toEqual(["biology"]);
    for (const term of ["a", "b", "c", "d", "e"]) s().record("archive", term);
    expect(s().getHistory("archive")).toEqual(["e", "d", "c", "b", "a"]);
    s().remove("archive", "C");
    expect(s().getHistory("archive")).toEqual(["e", "d", "b", "a"]);
    expect(s().getHistory("never-written")).toEqual([]);
    expect(s().getHistory("dashboard-sessions")).toEqual([]);
  });
});
