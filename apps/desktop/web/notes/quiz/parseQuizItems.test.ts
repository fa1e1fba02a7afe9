import { describe, expect, it } from "vitest";
import { parseQuizItems } from "./parseQuizItems";

const a = { question: "What is 2 + 2?", answer: "4" };
const b = { question: "Capital of France?", answer: "Paris" };

describe("parseQuizItems", () => {
  it.each<[string, unknown, unknown]>([
    ["JSON text with two valid items of three", JSON.stringify([a, { question: "No answer" }, b]), [a, b]],
    ["an array as it is", [a, b], [a, b]],
    ["JSON text of an object", JSON.stringify({ question: "q", answer: "a" }), null],
    ["an empty array", [], null],
    ["an empty JSON array", "[]", null],
    ["absent", undefined, null],
    ["null", null, null],
    ["text that is not JSON", "[{question:", null],
    ["a number", 42, null],
    ["extra members dropped", [{ ...a, id: 7, hint: "count" }], [a]],
    ["a numeric answer dropped", [{ question: "q", answer: 4 }, b], [b]],
    ["empty texts accepted", [{ question: "", answer: "" }], [{ question: "", answer: "" }]],
    ["non-object items dropped", [null, "q", 3, ["q", "a"], true, a], [a]],
    ["only invalid items", [{ question: 1, answer: 2 }], null],
  ])("%s", (_name, input, expected) => {
    expect(parseQuizItems(input)).toEqual(expected);
  });

  it("ignores __proto__ members and inherited texts", () => {
    const hostile = JSON.parse(
      '[{"__proto__": {"question": "q", "answer": "a"}}, {"question": "q2", "answer": "a2", "__proto__": {"x": 1}}]',
    ) as unknown;
    const inherited = Object.create({ question: "q", answer: "a" }) as object;
    const result = parseQuizItems([...(hostile as unknown[]), inherited]);
    expect(result).toEqual([{ question: "q2", answer: "a2" }]);
    expect(Object.keys(result![0]!)).toEqual(["question", "answer"]);
    expect(Object.getPrototypeOf(result![0])).toBe(Object.prototype);
  });

  it("keeps only valid pairs from a huge and deeply nested quiz", () => {
    let deep: unknown = a;
    for (let i = 0; i < 10_000; i += 1) deep = [deep];
    const many = Array.from({ length: 50_000 }, (_, i) =>
      i % 2 === 0 ? { question: `q${i}`, answer: `a${i}` } : { question: i },
    );
    const result = parseQuizItems([deep, ...many]);
    expect(result).toHaveLength(25_000);
    expect(result![0]).toEqual({ question: "q0", answer: "a0" });
  });
});
