// Command line: node src/main.js --port N [--host 127.0.0.1] [--base-path /api]
import { normaliseBasePath, startStandin } from "./server.js";
import { DEMO_PASSWORD_DEFAULT, DEMO_USERS } from "./state.js";
import { seedViewerSessions } from "./viewerSeeds.js";

function parseArgs(argv) {
  const out = { port: 8787, host: "127.0.0.1", basePath: "/api" };
  for (let i = 0; i < argv.length; i++) {
    const [flag, inline] = argv[i].split("=", 2);
    const value = inline ?? argv[i + 1];
    const take = () => {
      if (inline === undefined) i++;
      if (value === undefined) throw new Error(`${flag} needs a value`);
      return value;
    };
    if (flag === "--port") {
      const v = take();
      if (!/^\d{1,5}$/.test(v) || Number(v) > 65535)
        throw new Error(`--port must be a number from 0 to 65535, not "${v}"`);
      out.port = Number(v);
    } else if (flag === "--host") {
      const v = take();
      // Only the loopback: the control routes must never be reachable from elsewhere.
      if (!["127.0.0.1", "localhost", "::1"].includes(v))
        throw new Error(`--host must be a loopback address, not "${v}"`);
      out.host = v;
    } else if (flag === "--base-path") {
      out.basePath = normaliseBasePath(take());
    } else if (flag === "--help" || flag === "-h") {
      out.help = true;
    } else {
      throw new Error(`unknown argument "${argv[i]}"`);
    }
  }
  return out;
}

let args;
try {
  args = parseArgs(process.argv.slice(2));
} catch (err) {
  console.error(`standin: ${err.message}\nusage: standin/start.sh --port N [--host 127.0.0.1] [--base-path /api]`);
  process.exit(2);
}
if (args.help) {
  console.log("usage: standin/start.sh --port N [--host 127.0.0.1] [--base-path /api]");
  process.exit(0);
}

const demoPassword = process.env.CORVANE_STANDIN_PASSWORD || DEMO_PASSWORD_DEFAULT;
const standin = await startStandin({
  port: args.port,
  host: args.host,
  basePath: args.basePath,
  demoPassword,
  onError: (e) => console.error("standin:", e),
});
// The session viewer's processed sessions, with the media the set-up script made.
seedViewerSessions(standin.state);
// One write, so a reader never sees the address without the sign-in.
const banner = [
  `Corvane stand-in service listening on ${standin.url}${standin.basePath}`,
  "Demo sign-in (any of these, same password):",
  ...Object.entries(DEMO_USERS).map(([role, u]) => `  ${role.padEnd(10)} ${u.email}`),
  `  password   ${demoPassword}`,
];
process.stdout.write(`${banner.join("\n")}\n`);

const stop = () => standin.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
