// The service's text assistance: simplify, rewrite, proofread and define a selected text.
// Stateless; callers keep one request in flight and abort the older one themselves.
import { z } from "zod";
import { apiPostStream, apiRequest } from "@shell/api";

export const REWRITE_STYLES = ["shorter", "longer", "clearer", "formal", "casual"] as const;
export const rewriteStyleSchema = z.enum(REWRITE_STYLES);
export type RewriteStyle = z.infer<typeof rewriteStyleSchema>;

/** The whole-answer envelope: every member of `data` must be text. */
export const AiTextResponse = z.object({
  status: z.literal("success"),
  data: z.record(z.string(), z.string()),
});
export type AiTextResponse = z.infer<typeof AiTextResponse>;

/**
 * A definition as the service sends it, unvalidated: the views read only the members that
 * are texts (see `defineView`), so anything else counts as absent.
 */
export interface DefineResult {
  input?: unknown;
  phonetics?: unknown;
  type?: unknown;
  definitions?: unknown;
  [member: string]: unknown;
}

export type TextChunkHandler = (textSoFar: string) => void;

/** How the writing tools reach `rewriteText` and `proofreadText` (streamed, abortable). */
export type RewriteHandler = (
  text: string,
  style: RewriteStyle,
  onChunk: TextChunkHandler,
  signal: AbortSignal,
) => Promise<{ rewrittenText: string }>;
export type ProofreadHandler = (
  text: string,
  onChunk: TextChunkHandler,
  signal: AbortSignal,
) => Promise<{ correctedText: string }>;

export async function postAiText(
  path: string,
  text: string,
  field: string,
  onChunk?: TextChunkHandler,
  signal?: AbortSignal,
): Promise<string> {
  if (onChunk) return apiPostStream(`${path}?stream=true`, { text }, onChunk, { signal });
  const answer = AiTextResponse.parse(await apiRequest(path, { method: "POST", body: { text }, signal }));
  const value = Object.hasOwn(answer.data, field) ? answer.data[field] : undefined;
  if (value === undefined) throw new Error(`AI response is missing the "${field}" field`);
  return value;
}

export async function simplifyText(
  text: string,
  onChunk?: TextChunkHandler,
  signal?: AbortSignal,
): Promise<{ simplifiedText: string }> {
  return { simplifiedText: await postAiText("/self/openai/simplify", text, "simplified_text", onChunk, signal) };
}

export async function rewriteText(
  text: string,
  style: RewriteStyle,
  onChunk?: TextChunkHandler,
  signal?: AbortSignal,
): Promise<{ rewrittenText: string }> {
  // The style becomes a path segment: anything outside the five never reaches the wire.
  const checked = rewriteStyleSchema.parse(style);
  return { rewrittenText: await postAiText(`/self/openai/${checked}`, text, "rewritten_text", onChunk, signal) };
}

export async function proofreadText(
  text: string,
  onChunk?: TextChunkHandler,
  signal?: AbortSignal,
): Promise<{ correctedText: string }> {
  return { correctedText: await postAiText("/self/openai/proofread", text, "corrected_text", onChunk, signal) };
}

export async function defineText(text: string, signal?: AbortSignal): Promise<DefineResult> {
  const answer = await apiRequest<{ data?: unknown } | null>("/self/openai/define", {
    method: "POST",
    body: { text },
    signal,
  });
  return (answer as { data?: unknown } | null)?.data as DefineResult;
}
