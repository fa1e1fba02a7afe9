/** An answer of the service outside 200 to 299. */
export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;

  constructor(status: number, body: unknown) {
    super(`API error ${status}`);
    this.name = "ApiError";
    this.status = status;
    this.body = body;
  }
}

export const isApiError = (err: unknown): err is ApiError => err instanceof ApiError;

/** The `message`, `error` or `code` member of a failure body, when it is text. */
export function apiErrorDetail(err: unknown, member: "message" | "error" | "code"): string | null {
  if (!isApiError(err) || !err.body || typeof err.body !== "object") return null;
  const v = (err.body as Record<string, unknown>)[member];
  return typeof v === "string" ? v : null;
}
