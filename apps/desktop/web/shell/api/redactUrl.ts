// Removes token-like parts of an address before it is logged.
const TOKEN_CHARS = "[A-Za-z0-9_-]";
const JWT = new RegExp(`^${TOKEN_CHARS}{8,}\\.${TOKEN_CHARS}{8,}\\.${TOKEN_CHARS}{8,}$`);
const LONG_RUN = new RegExp(`^${TOKEN_CHARS}{40,}$`);
const SECRET_KEY_WORDS = ["token", "secret", "key", "password", "code"];
const REDACTED = "[redacted]";

export const isTokenLike = (text: string): boolean => JWT.test(text) || LONG_RUN.test(text);

export function redactUrl(pathWithQuery: string): string {
  const q = pathWithQuery.indexOf("?");
  const path = q < 0 ? pathWithQuery : pathWithQuery.slice(0, q);
  const query = q < 0 ? "" : pathWithQuery.slice(q + 1);
  const safePath = path
    .split("/")
    .map((segment) => (isTokenLike(segment) ? REDACTED : segment))
    .join("/");
  if (!query) return safePath;
  const safeQuery = query
    .split("&")
    .map((pair) => {
      const eq = pair.indexOf("=");
      if (eq < 0) return pair;
      const key = pair.slice(0, eq);
      const value = pair.slice(eq + 1);
      const lower = key.toLowerCase();
      if (SECRET_KEY_WORDS.some((w) => lower.includes(w)) || isTokenLike(value)) return `${key}=${REDACTED}`;
      return pair;
    })
    .join("&");
  return `${safePath}?${safeQuery}`;
}
