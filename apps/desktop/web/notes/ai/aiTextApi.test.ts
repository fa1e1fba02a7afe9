// The text assistance calls against the in-process stand-in.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ZodError } from "zod";
import { isApiError } from "@shell/api";
import { freshClient, startTestStandin, storeTokensFor, type Standin } from "@shell/test/standin";
import { defineText, proofreadText, rewriteText, simplifyText, type RewriteStyle } from "./aiTextApi";
import { defineView } from "./defineView";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(async () => {
  freshClient(standin);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student");
});

const envelope = (data: unknown) => ({ status: 200, body: { status: "success", data } });
const requestsTo = (path: string) => standin.control.requests({ path });

describe("whole answers", () => {
  it("each operation posts {text} to its path and answers its field", async () => {
    expect(await simplifyText(" the text ")).toEqual({ simplifiedText: "In simple words: The text." });
    expect(await proofreadText("teh cat")).toEqual({ correctedText: "The cat." });
    expect(await rewriteText("one two three four", "shorter")).toEqual({ rewrittenText: "One two." });
    expect(requestsTo("/self/openai/simplify")[0]).toMatchObject({
      body: { text: " the text " },
      auth: "bearer",
      search: "",
    });
  });

  it.each<[string, unknown, RegExp | typeof ZodError]>([
    ["data {} names the missing field", {}, /^AI response is missing the "simplified_text" field$/],
    ["another field only", { rewritten_text: "x" }, /^AI response is missing the "simplified_text" field$/],
    ["a number in data fails validation", { simplified_text: 3 }, ZodError],
    ["data not a map fails validation", "text", ZodError],
  ])("%s", async (_name, data, expected) => {
    standin.control.addRule({ path: "/self/openai/simplify", ...envelope(data) });
    const failure = simplifyText("x");
    if (expected instanceof RegExp) await expect(failure).rejects.toThrow(expected);
    else await expect(failure).rejects.toBeInstanceOf(expected);
  });

  it("a status other than success fails validation; a refusal is an ApiError", async () => {
    standin.control.addRule({ path: "/self/openai/proofread", status: 200, body: { status: "ok", data: {} } });
    await expect(proofreadText("x")).rejects.toBeInstanceOf(ZodError);
    const refused = await simplifyText("y".repeat(100_000)).catch((e: unknown) => e);
    expect(isApiError(refused) && refused.status).toBe(413);
    expect(requestsTo("/self/openai/simplify")[0]?.body).toEqual({ text: "y".repeat(100_000) });
  });

  it("a style outside the five is refused before anything is sent", async () => {
    await expect(rewriteText("x", "angry" as RewriteStyle)).rejects.toBeInstanceOf(ZodError);
    await expect(rewriteText("x", "../define" as RewriteStyle, () => undefined)).rejects.toBeInstanceOf(ZodError);
    expect(standin.control.requests({ path: "/self/openai/*" })).toEqual([]);
  });

  it("define resolves with data unchanged, extra members kept; the view reads only texts", async () => {
    const data = {
      input: "force",
      type: 7,
      extra: { deep: true },
      definitions: { 1: "push", 2: "", 3: { x: 1 }, 4: "more" },
    };
    standin.control.addRule({ path: "/self/openai/define", ...envelope(data) });
    const result = await defineText("force");
    expect(result).toEqual(data);
    expect(defineView(result)).toEqual({ input: "force", phonetics: null, type: null, senses: ["push"] });
    expect(defineView("a string")).toBeNull();
    expect(defineView(null)).toBeNull();
    expect(defineView([1])).toBeNull();
  });
});

describe("streamed answers", () => {
  it("send ?stream=true and resolve with the whole text, partial texts growing", async () => {
    standin.control.addRule({
      path: "/self/openai/formal",
      script: { chunks: [{ text: "Dear " }, { text: "sir", delayMs: 200 }, { text: ", hello", delayMs: 200 }] },
    });
    const seen: string[] = [];
    expect(await rewriteText("hi", "formal", (t) => seen.push(t))).toEqual({ rewrittenText: "Dear sir, hello" });
    expect(seen[0]).toBe("Dear ");
    expect(seen.at(-1)).toBe("Dear sir, hello");
    for (let i = 1; i < seen.length; i += 1) expect(seen[i]!.startsWith(seen[i - 1]!)).toBe(true);
    expect(requestsTo("/self/openai/formal")[0]).toMatchObject({ search: "?stream=true", body: { text: "hi" } });
  });

  it("a character split across chunks arrives whole", async () => {
    const [e0 = 0, e1 = 0] = new TextEncoder().encode("é");
    standin.control.addRule({
      path: "/self/openai/simplify",
      script: { chunks: [{ text: "caf" }, { bytes: [e0], delayMs: 30 }, { bytes: [e1], delayMs: 30 }] },
    });
    const seen: string[] = [];
    expect(await simplifyText("x", (t) => seen.push(t))).toEqual({ simplifiedText: "café" });
    expect(seen.join("")).not.toContain("\uFFFD");
  });

  it("an abort mid-body rejects, the service sees the client leave, no later call", async () => {
    standin.control.addRule({
      path: "/self/openai/longer",
      script: { chunks: [{ text: "first" }, { text: " second", delayMs: 5000 }] },
    });
    const controller = new AbortController();
    const seen: string[] = [];
    const pending = rewriteText(
      "x",
      "longer",
      (t) => {
        seen.push(t);
        controller.abort();
      },
      controller.signal,
    );
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(controller.signal.aborted).toBe(true);
    expect(seen).toEqual(["first"]);
    await vi.waitFor(() => expect(requestsTo("/self/openai/longer")[0]?.streamEnd).toBe("aborted"));
  });

  it("a connection cut mid-body rejects after the partial text", async () => {
    standin.control.addRule({
      path: "/self/openai/proofread",
      script: { chunks: [{ text: "part" }, { text: "rest", delayMs: 20 }], cutAfter: 1 },
    });
    const seen: string[] = [];
    await expect(proofreadText("x", (t) => seen.push(t))).rejects.toThrow();
    expect(seen).toEqual(["part"]);
  });
});
