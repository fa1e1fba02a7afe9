// One pocketsphinx process per realtime session, fed the PCM of each speech
// segment as it arrives; answers partial hypotheses and a final text.
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

// Resolved when first needed: bundlers that load the stand-in in-process
// (web tests) give this module a non-file address.
const scriptPath = () => fileURLToPath(new URL("./recognizer.py", import.meta.url));
// Debian's binding lives in the system interpreter, not in a user's pyenv.
const PYTHON = process.env.CORVANE_STANDIN_PYTHON || "/usr/bin/python3";

function record(kind, payload = Buffer.alloc(0)) {
  const head = Buffer.alloc(5);
  head.write(kind, 0, "ascii");
  head.writeUInt32LE(payload.length, 1);
  return Buffer.concat([head, payload]);
}

export function createRecognizer({ onPartial, onReady, onError } = {}) {
  let child = null;
  let failed = null;
  let buffered = "";
  const finals = [];

  function ensure() {
    if (child || failed) return;
    try {
      child = spawn(PYTHON, [scriptPath()], { stdio: ["pipe", "pipe", "pipe"] });
    } catch (err) {
      failed = err;
      onError?.(err);
      return;
    }
    let stderr = "";
    child.stderr.on("data", (d) => {
      stderr = (stderr + d).slice(-2000);
    });
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      buffered += chunk;
      let nl;
      while ((nl = buffered.indexOf("\n")) >= 0) {
        const line = buffered.slice(0, nl);
        buffered = buffered.slice(nl + 1);
        let msg;
        try {
          msg = JSON.parse(line);
        } catch {
          continue;
        }
        if (msg.type === "ready") onReady?.();
        else if (msg.type === "partial") onPartial?.(String(msg.text ?? ""));
        else if (msg.type === "final")
          finals.shift()?.resolve({ text: String(msg.text ?? ""), words: Array.isArray(msg.words) ? msg.words : [] });
      }
    });
    const fail = (err) => {
      if (failed) return;
      failed = err;
      onError?.(err);
      for (const f of finals.splice(0)) f.resolve({ text: "", words: [], error: err.message });
    };
    child.on("error", fail);
    child.stdin.on("error", () => {});
    child.on("exit", (code) => {
      if (code !== 0 && code !== null) fail(new Error(`recogniser exited with ${code}: ${stderr.trim()}`));
      else fail(new Error("recogniser ended"));
    });
  }

  return {
    /** Loads the model ahead of the first speech. */
    warm: ensure,
    /** PCM of the current segment. */
    feed(pcm) {
      ensure();
      if (!failed) child.stdin.write(record("A", pcm));
    },
    /** Ends the segment; answers its text and word times. */
    finish() {
      ensure();
      if (failed) return Promise.resolve({ text: "", words: [], error: failed.message });
      return new Promise((resolve) => {
        finals.push({ resolve });
        child.stdin.write(record("E"));
      });
    },
    close() {
      if (!child) return;
      const c = child;
      failed ??= new Error("closed");
      try {
        c.stdin.end(record("Q"));
      } catch {
        // Already gone.
      }
      setTimeout(() => c.kill("SIGKILL"), 2000).unref();
    },
  };
}
