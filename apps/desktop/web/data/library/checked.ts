// One schema check of a service answer: on failure one error is logged and the
// whole operation fails; nothing is mapped in part.
import type { z } from "zod";
import type { Logger } from "@shell/lib/logger";

export class SchemaError extends Error {
  override name = "SchemaError";
  constructor(
    what: string,
    readonly issues: z.core.$ZodIssue[],
  ) {
    super(`The ${what} answer did not match its schema`);
  }
}

export function checked<T extends z.ZodType>(log: Logger, what: string, schema: T, value: unknown): z.infer<T> {
  const result = schema.safeParse(value);
  if (result.success) return result.data;
  const error = new SchemaError(what, result.error.issues);
  log.error(error.message, result.error.issues);
  throw error;
}
