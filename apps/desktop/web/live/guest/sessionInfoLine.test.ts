import { describe, expect, it } from "vitest";
import { formatSessionTime } from "./SessionInfoLine";

describe("the session's time line", () => {
  // Run in this order on purpose: each form is asked for again with another
  // zone, so a formatter kept under the wrong key shows the earlier zone's text.
  it.each([
    [
      "same day, London",
      "2025-03-05T09:00:00Z",
      "2025-03-05T10:30:00Z",
      "Europe/London",
      "5 Mar 2025, 09:00 – 10:30 GMT",
    ],
    [
      "same day, New York",
      "2025-03-05T09:00:00Z",
      "2025-03-05T10:30:00Z",
      "America/New_York",
      "5 Mar 2025, 04:00 – 05:30 GMT-5",
    ],
    [
      "across midnight in Tokyo only",
      "2025-03-05T14:30:00Z",
      "2025-03-05T15:30:00Z",
      "Asia/Tokyo",
      "5 Mar 2025, 23:30 – 6 Mar 2025, 00:30 GMT+9",
    ],
    [
      "the same instants in London",
      "2025-03-05T14:30:00Z",
      "2025-03-05T15:30:00Z",
      "Europe/London",
      "5 Mar 2025, 14:30 – 15:30 GMT",
    ],
    ["no end", "2025-07-01T08:05:00Z", null, "Europe/London", "1 Jul 2025, 09:05 BST"],
    ["an unreadable end", "2025-07-01T08:05:00Z", "soon", "Europe/London", "1 Jul 2025, 09:05 BST"],
    ["a zone the platform does not know keeps its raw name", "2025-03-05T09:00:00Z", null, "Mars/Olympus", null],
    ["an unreadable start", "not a date", "2025-03-05T10:30:00Z", "Europe/London", ""],
  ])("%s", (_name, start, end, zone, want) => {
    const text = formatSessionTime(start, end, zone);
    if (want === null) expect(text).toMatch(/ Mars\/Olympus$/);
    else expect(text).toBe(want);
    // Asked again, the kept formatters give the same text.
    expect(formatSessionTime(start, end, zone)).toBe(text);
  });
});
