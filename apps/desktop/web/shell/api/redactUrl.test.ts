import { describe, expect, it } from "vitest";
import { redactUrl } from "./redactUrl";

const jwt = "eyJhbGciOi.eyJzdWIiOiIx.c2lnbmF0dXJl";
const run40 = "a".repeat(40);
const uuid = "3f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f";

describe("redactUrl", () => {
  it.each([
    [
      "a plain list address",
      "/self/sessions/list?perPage=5&currentPage=1&search=physics",
      "/self/sessions/list?perPage=5&currentPage=1&search=physics",
    ],
    [
      "UUIDs in path and query are kept",
      `/self/sessions/${uuid}?folderId=${uuid}`,
      `/self/sessions/${uuid}?folderId=${uuid}`,
    ],
    ["a JWT path segment", `/auth/${jwt}/x`, "/auth/[redacted]/x"],
    ["a run of 40 token characters", `/self/uploads/${run40}`, "/self/uploads/[redacted]"],
    ["a run of 39 is kept", `/self/uploads/${"a".repeat(39)}`, `/self/uploads/${"a".repeat(39)}`],
    ["key exactly token", "/x?token=abc", "/x?token=[redacted]"],
    ["keyword contains key", "/x?keyword=physics", "/x?keyword=[redacted]"],
    ["barcode contains code", "/x?barcode=123", "/x?barcode=[redacted]"],
    [
      "key words in any case",
      "/x?API_Key=1&Secret=2&PassWord=3&authCode=4",
      "/x?API_Key=[redacted]&Secret=[redacted]&PassWord=[redacted]&authCode=[redacted]",
    ],
    ["a token-like value under a harmless key", `/x?next=${jwt}`, "/x?next=[redacted]"],
    ["a pair without = is kept whole", "/x?flag&token", "/x?flag&token"],
    ["later ? stays in the query", "/x?a=1?b=2&code=9", "/x?a=1?b=2&code=[redacted]"],
    ["percent-encoded values are tested as they stand", "/x?q=a%20b", "/x?q=a%20b"],
    ["no query", "/self", "/self"],
    ["empty query", "/self?", "/self"],
  ])("%s", (_name, input, expected) => {
    expect(redactUrl(input)).toBe(expected);
  });
});
