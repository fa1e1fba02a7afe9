// Builds the web bundles the Chromium suites serve, each into its own folder.
//
//   node e2e/bundle.mjs <name>...            builds those bundles
//   node e2e/bundle.mjs --all [--jobs N]     builds every one, N at a time
//
// With CORVANE_E2E_PREBUILT=1 (the test command builds each bundle once, before
// the suites that share it run side by side) a named bundle is only checked to
// be there: a suite must not rebuild a folder another suite is serving.
import { spawn } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), "..");

const API = { VITE_API_BASE_URL: "/api" };
export const BUNDLES = {
  gallery: { args: ["--mode", "gallery"], folder: "dist-gallery", env: API },
  e2e: { args: [], folder: "dist-e2e", env: API },
  assistant: { args: ["--mode", "fake-agent"], folder: "dist-assistant", env: API },
  // Its page talks to no API: the caller's environment stands.
  "live-caption-test": { args: ["--mode", "live-caption-test"], folder: "dist-live-caption-test", env: {} },
  library: { args: ["--mode", "library-sharing"], folder: "dist-library-sharing", env: API },
  session: { args: [], folder: "dist-session", env: API },
  "library-pages": { args: [], folder: "dist-library-pages", env: API },
  kestrum: { args: ["--mode", "fake-kestrum-room"], folder: "dist-kestrum", env: API },
};

const built = (folder) =>
  existsSync(join(WEB, folder)) && readdirSync(join(WEB, folder)).some((f) => f.endsWith(".html"));

/** Builds one bundle; answers its output, which the caller prints. */
function build(name) {
  const { args, folder, env } = BUNDLES[name];
  const started = Date.now();
  return new Promise((resolve) => {
    // Vite refuses a second build of one mode while one runs; these write folders of their own.
    const child = spawn(
      "npx",
      ["vite", "build", ...args, "--outDir", folder, "--emptyOutDir", "--logLevel", "warn", "--bypass-lock"],
      {
        cwd: WEB,
        env: { ...process.env, ...env },
        stdio: ["ignore", "pipe", "pipe"],
      },
    );
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    child.on("close", (code) => {
      const seconds = ((Date.now() - started) / 1000).toFixed(0);
      resolve({
        name,
        ok: code === 0,
        text: `-- bundle ${name} (${folder}): ${code === 0 ? "built" : `FAILED (${code})`} in ${seconds} s\n${output}`,
      });
    });
  });
}

const argv = process.argv.slice(2);
const all = argv.includes("--all");
const jobsAt = argv.indexOf("--jobs");
const jobs = Math.max(1, Number(jobsAt >= 0 ? argv[jobsAt + 1] : 1) || 1);
const names = all ? Object.keys(BUNDLES) : argv.filter((a, i) => !a.startsWith("--") && argv[i - 1] !== "--jobs");
const unknown = names.filter((n) => !Object.hasOwn(BUNDLES, n));
if (!names.length || unknown.length) {
  console.error(`usage: node e2e/bundle.mjs <${Object.keys(BUNDLES).join("|")}>... | --all [--jobs N]`);
  if (unknown.length) console.error(`unknown bundle: ${unknown.join(", ")}`);
  process.exit(2);
}

let failed = false;
if (process.env.CORVANE_E2E_PREBUILT === "1" && !all) {
  for (const name of names) {
    const { folder } = BUNDLES[name];
    if (built(folder)) continue;
    console.error(`${folder} is not built: run \`node e2e/bundle.mjs ${name}\`, or leave CORVANE_E2E_PREBUILT unset`);
    failed = true;
  }
} else {
  const queue = [...names];
  const worker = async () => {
    for (let name = queue.shift(); name; name = queue.shift()) {
      const result = await build(name);
      process.stdout.write(result.text);
      if (!result.ok) failed = true;
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, names.length) }, worker));
}
process.exit(failed ? 1 : 0);
