// The service's text assistance: simplify, proofread, the five rewrite styles and define.
// Whole answers come in the envelope; "?stream=true" answers plain UTF-8 text in chunks.
// A test scripts a streamed answer with a rule ("POST /__standin/rules") that carries
// `script`: {chunks: [{text} | {bytes: [0-255...]} , each with an optional delayMs],
// cutAfter: n (the connection is cut after chunk n)}.
import { HttpError, badRequest, ok } from "../http.js";

export const REWRITE_STYLES = ["shorter", "longer", "clearer", "formal", "casual"];
const FIELDS = { simplify: "simplified_text", proofread: "corrected_text" };
for (const style of REWRITE_STYLES) FIELDS[style] = "rewritten_text";

// Longer texts are refused as the service refuses them.
export const MAX_AI_TEXT = 20_000;
const DEFAULT_CHUNK_DELAY_MS = 40;

const words = (text) => text.split(/\s+/).filter(Boolean);
const sentence = (text) => {
  const t = text.trim();
  if (!t) return t;
  const first = t[0].toUpperCase() + t.slice(1);
  return /[.!?]$/.test(first) ? first : `${first}.`;
};

/** A plausible, deterministic answer of each operation. */
export function answerFor(op, text) {
  const w = words(text);
  switch (op) {
    case "simplify":
      return `In simple words: ${sentence(text)}`;
    case "proofread":
      return sentence(text.replace(/\bteh\b/g, "the").replace(/\s+/g, " "));
    case "shorter":
      return sentence(w.slice(0, Math.max(1, Math.ceil(w.length / 2))).join(" "));
    case "longer":
      return `${sentence(text)} In other words, ${sentence(text).toLowerCase()}`;
    case "clearer":
      return `Put clearly: ${sentence(text)}`;
    case "formal":
      return `It should be noted that ${sentence(text).replace(/^./, (c) => c.toLowerCase())}`;
    case "casual":
      return `So basically, ${sentence(text).replace(/^./, (c) => c.toLowerCase())}`;
    default:
      return text;
  }
}

export function definitionOf(text) {
  const word = text.trim();
  return {
    input: word,
    phonetics: `/${word.toLowerCase()}/`,
    type: "noun",
    definitions: {
      1: `The main sense of "${word}".`,
      2: `A second, rarer sense of "${word}".`,
      3: `"${word}" as used in science.`,
    },
  };
}

function requestText(body) {
  if (body === null || typeof body !== "object" || typeof body.text !== "string")
    throw badRequest("text must be a string");
  if (body.text.length > MAX_AI_TEXT)
    throw new HttpError(413, `text must be at most ${MAX_AI_TEXT} characters`, "TEXT_TOO_LONG");
  return body.text;
}

function chunksOf(script, fallbackText) {
  if (script && Array.isArray(script.chunks)) {
    return script.chunks.map((c) => ({
      bytes: Array.isArray(c?.bytes)
        ? Buffer.from(c.bytes.map((b) => Number(b) & 255))
        : Buffer.from(String(c?.text ?? ""), "utf8"),
      delayMs: Number.isFinite(c?.delayMs) ? Math.max(0, Math.min(60_000, c.delayMs)) : 0,
    }));
  }
  // A few words at a time, so a preview visibly grows.
  const pieces = fallbackText.match(/\S+\s*/g) ?? [];
  const chunks = [];
  for (let i = 0; i < pieces.length; i += 3) {
    chunks.push({ bytes: Buffer.from(pieces.slice(i, i + 3).join(""), "utf8"), delayMs: DEFAULT_CHUNK_DELAY_MS });
  }
  return chunks;
}

/** Writes the chunks over time; answers "complete", "cut" or "aborted" (the client went away). */
function streamChunks(chunks, cutAfter) {
  return (res) =>
    new Promise((resolve) => {
      let i = 0;
      let timer = null;
      let settled = false;
      const finish = (ending) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        resolve(ending);
      };
      res.on("close", () => finish(res.writableFinished ? "complete" : "aborted"));
      const next = () => {
        if (settled) return;
        if (Number.isInteger(cutAfter) && i >= cutAfter) {
          res.destroy();
          finish("cut");
          return;
        }
        if (i >= chunks.length) {
          res.end();
          return;
        }
        const chunk = chunks[i++];
        timer = setTimeout(() => {
          if (settled) return;
          // The next step waits until this chunk is on the wire, so a cut never swallows it.
          if (chunk.bytes.length > 0) res.write(chunk.bytes, () => setImmediate(next));
          else next();
        }, chunk.delayMs);
      };
      next();
    });
}

export function registerOpenAiRoutes(router) {
  for (const op of Object.keys(FIELDS)) {
    router.post(`/self/openai/${op}`, (ctx) => {
      ctx.user();
      const text = requestText(ctx.body);
      const answer = answerFor(op, text);
      if (ctx.query.get("stream") === "true") {
        const script = ctx.rule?.script;
        const cutAfter = script?.cutAfter === undefined ? undefined : Number(script.cutAfter);
        return { status: 200, stream: streamChunks(chunksOf(script, answer), cutAfter) };
      }
      return ok({ [FIELDS[op]]: answer });
    });
  }
  router.post("/self/openai/define", (ctx) => {
    ctx.user();
    return ok(definitionOf(requestText(ctx.body)));
  });
}
