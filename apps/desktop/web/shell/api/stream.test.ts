// Delivery of streamed text: a fake clock advances as each chunk is read, so the
// 150 ms spacing is checked without waiting.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./ApiError";
import { __resetApiClientForTests, apiPostStream, setApiBaseUrl } from "./client";

let clock = 0;
const bytes = (text: string) => new TextEncoder().encode(text);

/** A body whose chunk i is handed out `gaps[i]` ms after the previous one; read on demand only. */
function bodyOf(chunks: Uint8Array[], gaps: number[] = chunks.map(() => 0)) {
  let i = 0;
  return new ReadableStream<Uint8Array>(
    {
      pull(c) {
        if (i >= chunks.length) {
          c.close();
          return;
        }
        clock += gaps[i] ?? 0;
        c.enqueue(chunks[i]!);
        i += 1;
      },
    },
    { highWaterMark: 0 },
  );
}

function answer(body: ReadableStream<Uint8Array> | null, status = 200) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response(body, { status })),
  );
}

async function run(signal?: AbortSignal) {
  const calls: string[] = [];
  const result = await apiPostStream("/self/openai/simplify?stream=true", { text: "x" }, (t) => calls.push(t), {
    signal,
  });
  return { calls, result };
}

beforeEach(() => {
  __resetApiClientForTests();
  setApiBaseUrl("http://service.test/api");
  clock = 1_000_000;
  vi.spyOn(Date, "now").mockImplementation(() => clock);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("streamed text delivery", () => {
  const ten = Array.from({ length: 10 }, (_, i) => bytes(`w${i} `));
  const whole = ten.map((c) => new TextDecoder().decode(c)).join("");
  const e = bytes("é");

  it.each<[string, Uint8Array[], number[], string[], string]>([
    ["ten chunks within 100 ms: one partial, one final", ten, [0, ...Array(9).fill(10)], ["w0 ", whole], whole],
    ["one chunk: one call", [bytes("all at once")], [0], ["all at once"], "all at once"],
    ["empty body: no call", [], [], [], ""],
    [
      "chunks 150 ms apart: a call each",
      [bytes("a"), bytes("b"), bytes("c")],
      [0, 150, 150],
      ["a", "ab", "abc"],
      "abc",
    ],
    ["a late final after quick chunks", [bytes("a"), bytes("b"), bytes("c")], [0, 200, 10], ["a", "ab", "abc"], "abc"],
    [
      "é split across chunks decoded whole",
      [bytes("caf"), e.slice(0, 1), e.slice(1)],
      [0, 200, 200],
      ["caf", "caf", "café"],
      "café",
    ],
    [
      "invalid UTF-8 becomes replacement characters",
      [new Uint8Array([0x61, 0xff, 0xfe, 0x62])],
      [0],
      ["a\uFFFD\uFFFDb"],
      "a\uFFFD\uFFFDb",
    ],
    [
      "a cut-off character is flushed as one replacement",
      [bytes("ok"), e.slice(0, 1)],
      [0, 200],
      ["ok", "ok", "ok\uFFFD"],
      "ok\uFFFD",
    ],
  ])("%s", async (_name, chunks, gaps, expectedCalls, expectedResult) => {
    answer(bodyOf(chunks, gaps));
    const { calls, result } = await run();
    expect(calls).toEqual(expectedCalls);
    expect(result).toBe(expectedResult);
  });

  it("an abort mid-body rejects and no later call happens", async () => {
    const controller = new AbortController();
    let sent = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        sent += 1;
        if (sent === 1) c.enqueue(bytes("first "));
        // The second read waits for the network; the abort arrives meanwhile.
        else return new Promise(() => undefined);
      },
    });
    answer(body);
    const calls: string[] = [];
    const pending = apiPostStream(
      "/x?stream=true",
      { text: "x" },
      (t) => {
        calls.push(t);
        controller.abort();
      },
      { signal: controller.signal },
    );
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(calls).toEqual(["first "]);
  });

  it("a read failure rejects with that failure after the partial text", async () => {
    let n = 0;
    answer(
      new ReadableStream<Uint8Array>({
        pull(c) {
          n += 1;
          if (n === 1) c.enqueue(bytes("part"));
          else c.error(new TypeError("network error"));
        },
      }),
    );
    const calls: string[] = [];
    await expect(apiPostStream("/x?stream=true", {}, (t) => calls.push(t))).rejects.toThrow("network error");
    expect(calls).toEqual(["part"]);
  });

  it("an answer without a body logs the path and rejects with ApiError (status, null)", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    answer(null, 200);
    const failure = await run().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 200, body: null });
    expect(error.mock.calls.flat().join(" ")).toContain(
      "POST /self/openai/simplify?stream=true (stream) returned no response body",
    );
  });

  it("a refusal rejects with ApiError and its parsed body", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(JSON.stringify({ message: "too long" }), { status: 413 })),
    );
    await expect(run()).rejects.toMatchObject({ status: 413, body: { message: "too long" } });
  });
});
