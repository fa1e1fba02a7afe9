import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { formatSessionTime, sessionInfoText } from "./sessionTime";

beforeAll(() => {
  process.env.TZ = "UTC";
});

afterEach(() => vi.restoreAllMocks());

describe("session time", () => {
  // Run in this order on purpose: each form is asked for again with another
  // zone, so a formatter kept under the wrong key shows the earlier zone's text.
  it.each<[string, string, string | null | undefined, string | null | undefined, string]>([
    ["London winter", "2025-03-05T09:00:00Z", "2025-03-05T10:30:00Z", "Europe/London", "5 Mar 2025, 09:00 – 10:30 GMT"],
    ["London summer", "2025-07-05T09:00:00Z", "2025-07-05T10:30:00Z", "Europe/London", "5 Jul 2025, 10:00 – 11:30 BST"],
    ["New York", "2025-03-05T14:00:00Z", "2025-03-05T15:00:00Z", "America/New_York", "5 Mar 2025, 09:00 – 10:00 GMT-5"],
    [
      "the London instants in New York",
      "2025-03-05T09:00:00Z",
      "2025-03-05T10:30:00Z",
      "America/New_York",
      "5 Mar 2025, 04:00 – 05:30 GMT-5",
    ],
    [
      "another day",
      "2025-03-05T22:00:00Z",
      "2025-03-06T01:00:00Z",
      "Europe/London",
      "5 Mar 2025, 22:00 – 6 Mar 2025, 01:00 GMT",
    ],
    [
      "across midnight in Tokyo only",
      "2025-03-05T14:30:00Z",
      "2025-03-05T15:30:00Z",
      "Asia/Tokyo",
      "5 Mar 2025, 23:30 – 6 Mar 2025, 00:30 GMT+9",
    ],
    [
      "the Tokyo instants in London",
      "2025-03-05T14:30:00Z",
      "2025-03-05T15:30:00Z",
      "Europe/London",
      "5 Mar 2025, 14:30 – 15:30 GMT",
    ],
    ["no end", "2025-03-05T09:00:00Z", undefined, "Europe/London", "5 Mar 2025, 09:00 GMT"],
    ["a null end", "2025-07-01T08:05:00Z", null, "Europe/London", "1 Jul 2025, 09:05 BST"],
    ["an unreadable end", "2025-07-01T08:05:00Z", "soon", "Europe/London", "1 Jul 2025, 09:05 BST"],
    [
      "no zone: machine time, no label",
      "2025-03-05T09:00:00Z",
      "2025-03-05T10:00:00Z",
      undefined,
      "5 Mar 2025, 09:00 – 10:00",
    ],
    ["a null zone", "2025-03-05T09:00:00Z", null, null, "5 Mar 2025, 09:00"],
    [
      "invalid zone: machine time and the raw zone text",
      "2025-03-05T09:00:00Z",
      "2025-03-05T10:00:00Z",
      "Mars/Olympus",
      "5 Mar 2025, 09:00 – 10:00 Mars/Olympus",
    ],
    ["unreadable start", "not a date", "2025-03-05T10:30:00Z", "Europe/London", "—"],
  ])("%s", (_n, start, end, zone, text) => {
    expect(formatSessionTime(start, end, zone)).toBe(text);
    // Asked again, the kept formatters give the same text.
    expect(formatSessionTime(start, end, zone)).toBe(text);
  });

  it("builds its formatters once per form and zone, not on every redraw", () => {
    formatSessionTime("2025-03-05T09:00:00Z", "2025-03-05T10:30:00Z", "Australia/Sydney");
    const built = vi.spyOn(Intl, "DateTimeFormat");
    for (let i = 0; i < 5; i++) {
      expect(formatSessionTime("2025-03-05T09:00:00Z", "2025-03-05T10:30:00Z", "Australia/Sydney")).toBe(
        "5 Mar 2025, 20:00 – 21:30 GMT+11",
      );
    }
    expect(built).not.toHaveBeenCalled();
  });

  it.each<[Parameters<typeof sessionInfoText>[0], string | undefined, string]>([
    [undefined, "Live Captioning", "Live Captioning"],
    [{ courseName: "Biology" }, "Live Captioning", "Live Captioning · Biology"],
    [
      { startTime: "2025-03-05T09:00:00Z", tz: "Europe/London", courseCode: "BIO101" },
      undefined,
      "5 Mar 2025, 09:00 GMT · BIO101",
    ],
    // The guest's page: the answer's nulls and empty texts count as absent; the college never shows.
    [
      { startTime: null, endTime: null, tz: null, courseCode: "", courseName: "Physics", college: "King's" },
      undefined,
      "Physics",
    ],
    [{ startTime: "later", courseCode: "BIO101" }, undefined, "— · BIO101"],
    [undefined, undefined, ""],
  ])("info %j with fallback %s", (info, fallback, text) => expect(sessionInfoText(info, fallback)).toBe(text));
});
