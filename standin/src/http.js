// Small routing layer: path patterns with ":name" segments, JSON in and out,
// the service's envelope, and errors as values a handler can throw.

export class HttpError extends Error {
  constructor(status, message, code, extra = {}) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }
}

export const ok = (data, meta) => ({
  status: 200,
  body: meta === undefined ? { status: "success", data } : { status: "success", data, meta },
});
export const created = (data) => ({ status: 201, body: { status: "success", data } });
export const noContent = () => ({ status: 204 });

export const errorBody = (status, message, code, extra = {}) => ({
  status: "error",
  statusCode: status,
  message,
  error: message,
  code,
  ...extra,
});

export const badRequest = (message, code = "BAD_REQUEST") => new HttpError(400, message, code);
export const notFound = (what = "Resource") => new HttpError(404, `${what} not found`, "NOT_FOUND");
export const forbidden = (message = "You do not have access to this resource") =>
  new HttpError(403, message, "FORBIDDEN");
export const unauthorized = (message = "Unauthorized", code = "UNAUTHORIZED") => new HttpError(401, message, code);
export const conflict = (message, code = "CONFLICT") => new HttpError(409, message, code);

export function createRouter() {
  const routes = [];
  // options.rawBody: the route reads its body as bytes, up to that many.
  const add = (method, pattern, handler, options = {}) => {
    const parts = pattern.split("/").filter(Boolean);
    routes.push({ method, parts, handler, options, literal: parts.filter((p) => !p.startsWith(":")).length });
  };
  return {
    get: (p, h, o) => add("GET", p, h, o),
    post: (p, h, o) => add("POST", p, h, o),
    put: (p, h, o) => add("PUT", p, h, o),
    patch: (p, h, o) => add("PATCH", p, h, o),
    delete: (p, h, o) => add("DELETE", p, h, o),
    /** Finds the handler; literal segments beat parameters whatever the order of registration. */
    match(method, segments) {
      let best = null;
      let pathMatched = false;
      for (const r of routes) {
        if (r.parts.length !== segments.length) continue;
        const params = {};
        let okay = true;
        for (let i = 0; i < r.parts.length; i++) {
          const p = r.parts[i];
          if (p.startsWith(":")) params[p.slice(1)] = segments[i];
          else if (p !== segments[i]) {
            okay = false;
            break;
          }
        }
        if (!okay) continue;
        pathMatched = true;
        if (r.method !== method) continue;
        if (!best || r.literal > best.route.literal) best = { route: r, params };
      }
      return best
        ? { handler: best.route.handler, params: best.params, options: best.route.options }
        : { handler: null, pathMatched, options: {} };
    },
  };
}

/** Reads the body as JSON (at most 1 MiB). Empty body gives undefined. */
export function readJson(req, limit = 1 << 20) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (c) => {
      size += c.length;
      if (size > limit) {
        reject(new HttpError(413, "Request body too large", "TOO_LARGE"));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      if (!text.trim()) return resolve(undefined);
      try {
        resolve(JSON.parse(text));
      } catch {
        reject(badRequest("Malformed JSON body", "BAD_JSON"));
      }
    });
    req.on("error", reject);
  });
}

/** Reads the body as bytes, refusing with 413 beyond the limit (by its declared length or as it arrives). */
export function readRaw(req, limit) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers["content-length"]);
    if (Number.isFinite(declared) && declared > limit) {
      req.resume();
      reject(new HttpError(413, "Request body too large", "TOO_LARGE"));
      return;
    }
    const chunks = [];
    let size = 0;
    let refused = false;
    req.on("data", (c) => {
      if (refused) return;
      size += c.length;
      if (size > limit) {
        refused = true;
        chunks.length = 0;
        reject(new HttpError(413, "Request body too large", "TOO_LARGE"));
        return;
      }
      chunks.push(c);
    });
    req.on("end", () => {
      if (!refused) resolve(Buffer.concat(chunks));
    });
    req.on("error", reject);
  });
}

/** Field checks for request bodies; each throws a 400 naming the field. */
export function fields(body) {
  const obj = body && typeof body === "object" && !Array.isArray(body) ? body : null;
  if (!obj) throw badRequest("Expected a JSON object body", "VALIDATION");
  const fail = (name, what) => {
    throw new HttpError(400, `${name} ${what}`, "VALIDATION", { field: name });
  };
  return {
    string(name, { optional = false, nullable = false, max = 10_000, min = 0 } = {}) {
      const v = obj[name];
      if (v === undefined) return optional ? undefined : fail(name, "is required");
      if (v === null) return nullable ? null : fail(name, "must not be null");
      if (typeof v !== "string") fail(name, "must be a string");
      if (v.length > max) fail(name, `must be at most ${max} characters`);
      if (v.trim().length < min) fail(name, min === 1 ? "must not be empty" : `must be at least ${min} characters`);
      return v;
    },
    boolean(name, { optional = false } = {}) {
      const v = obj[name];
      if (v === undefined && optional) return undefined;
      if (typeof v !== "boolean") fail(name, "must be a boolean");
      return v;
    },
    number(name, { optional = false, nullable = false, integer = false, minValue = -Infinity } = {}) {
      const v = obj[name];
      if (v === undefined) return optional ? undefined : fail(name, "is required");
      if (v === null) return nullable ? null : fail(name, "must not be null");
      if (typeof v !== "number" || !Number.isFinite(v)) fail(name, "must be a number");
      if (integer && !Number.isInteger(v)) fail(name, "must be a whole number");
      if (v < minValue) fail(name, `must be at least ${minValue}`);
      return v;
    },
    has: (name) => Object.prototype.hasOwnProperty.call(obj, name),
    raw: obj,
  };
}
