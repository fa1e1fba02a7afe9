// A static server of a built UI folder that answers pages with the release
// content security policy, extended by the hashes of their inline scripts,
// the way the desktop shell serves its embedded files.
import { createHash } from "node:crypto";
import { createServer, request } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".ttf": "font/ttf",
  ".woff2": "font/woff2",
  ".png": "image/png",
  ".json": "application/json",
};

export const RELEASE_POLICY = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob: https:",
  "media-src 'self' blob: data: https:",
  "font-src 'self' data:",
  "connect-src 'self' ipc: https: wss:",
  "frame-src 'self'",
  "worker-src 'self' blob:",
  "object-src 'none'",
  "base-uri 'self'",
  "frame-ancestors 'none'",
];

export function inlineScriptHashes(html) {
  const hashes = [];
  for (const match of html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)) {
    const text = match[1] ?? "";
    if (text.trim() === "") continue;
    hashes.push(`'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`);
  }
  return hashes;
}

/** `connect` adds origins to connect-src, as a build for a local service does. */
export function pagePolicy(html, connect = []) {
  const hashes = inlineScriptHashes(html);
  return RELEASE_POLICY.map((d) =>
    d.startsWith("script-src ")
      ? [d, ...hashes].join(" ")
      : d.startsWith("connect-src ")
        ? [d, ...connect].join(" ")
        : d,
  ).join("; ");
}

function forward(req, res, { host, port }) {
  const upstream = request({ host, port, method: req.method, path: req.url, headers: req.headers }, (answer) => {
    res.writeHead(answer.statusCode ?? 502, answer.headers);
    answer.pipe(res);
    // A cut answer is cut for the page too, so a streamed body ends with an error there.
    answer.on("aborted", () => res.destroy());
    answer.on("error", () => res.destroy());
  });
  upstream.on("error", (error) => {
    if (res.headersSent) res.destroy();
    else res.writeHead(502, { "Content-Type": "text/plain" }).end(String(error));
  });
  // A page that gives up (an aborted fetch) ends the request upstream as well.
  res.on("close", () => {
    if (!res.writableFinished) upstream.destroy();
  });
  req.pipe(upstream);
}

/**
 * Serves `root`; addresses that name no file get `fallback` (the page).
 * With `proxy`, requests under its prefix go to that host and port instead;
 * `connect` adds origins to connect-src, as the loopback build's policy does.
 */
export function serveFolder(root, fallback = "index.html", { proxy, connect = [] } = {}) {
  const server = createServer(async (req, res) => {
    if (proxy && [proxy.prefix].flat().some((prefix) => (req.url ?? "").startsWith(prefix))) {
      forward(req, res, proxy);
      return;
    }
    try {
      const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
      let file = normalize(join(root, path));
      if (!file.startsWith(root + sep) && file !== root) {
        res.writeHead(404).end();
        return;
      }
      let body;
      try {
        body = await readFile(file);
      } catch {
        file = join(root, fallback);
        body = await readFile(file);
      }
      const type = TYPES[extname(file)] ?? "application/octet-stream";
      const headers = { "Content-Type": type, "Cache-Control": "no-store" };
      if (extname(file) === ".html") headers["Content-Security-Policy"] = pagePolicy(body.toString("utf8"), connect);
      res.writeHead(200, headers).end(body);
    } catch (error) {
      res.writeHead(500, { "Content-Type": "text/plain" }).end(String(error));
    }
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}
