// Small readers of the service's wire forms, shared by every API module.
import { z } from "zod";

/**
 * One path segment: an id from anywhere cannot add segments or a query. A dot
 * segment would be resolved away by the address parser (".." reaching the parent
 * path), so it is refused before any request.
 */
export function seg(id: string): string {
  const encoded = encodeURIComponent(id);
  if (/^(\.|%2e){1,2}$/i.test(encoded)) throw new Error("Refusing a path segment of dots");
  return encoded;
}

/** Numbers and texts the service sends for flags. */
export function parseLooseBoolean(value: unknown): unknown {
  if (typeof value === "number") return value !== 0;
  if (value === "0" || value === "false" || value === "") return false;
  if (value === "1" || value === "true") return true;
  return value;
}

/** A flag in any of the service's forms; absent or null reads as false. */
export const looseBoolean = z.preprocess((v) => parseLooseBoolean(v ?? false), z.boolean());

/** A text that may be absent or null; both read as null. */
export const optionalText = z
  .string()
  .nullish()
  .transform((v) => v ?? null);
