// The desktop's own screen choice (Wayland): the native side asks the
// desktop portal, which shows its own dialog, or none when it may restore
// the choice it gave last time. That restore token is per-user data: kept
// under a cv- key, so the sign-out wipe drops it; "Forget the chosen screen"
// drops it too.
import { z } from "zod";
import { errorText, invoke } from "@shell/platform/invoke";
import type { CaptureSource } from "./sourcePickerStore";

export const CHOICE_KEY = "cv-screen-share-choice";

const TOKEN = /^[A-Za-z0-9._-]{1,200}$/;

export function keptChoice(): string | null {
  try {
    const token = globalThis.localStorage?.getItem(CHOICE_KEY) ?? null;
    return token !== null && TOKEN.test(token) ? token : null;
  } catch {
    return null;
  }
}

export function forgetChoice(): void {
  try {
    globalThis.localStorage?.removeItem(CHOICE_KEY);
  } catch {
    // storage unavailable: nothing kept either
  }
}

function keepChoice(token: string | null): void {
  if (token === null || !TOKEN.test(token)) return forgetChoice();
  try {
    globalThis.localStorage?.setItem(CHOICE_KEY, token);
  } catch {
    // not kept: the desktop asks again next time
  }
}

const choiceSchema = z.object({
  sourceId: z.string().regex(/^portal-\d+$/),
  sourceType: z.enum(["screen", "window"]),
  width: z.number().int().positive(),
  height: z.number().int().positive(),
  restoreToken: z.string().nullable(),
});

const failureSchema = z.object({ kind: z.string(), message: z.string() });

/** The portal's answers as the display request's failures (see classifyDisplayMediaError). */
function asDisplayError(error: unknown): DOMException {
  const parsed = failureSchema.safeParse(error);
  const kind = parsed.success ? parsed.data.kind : "failed";
  const text = parsed.success ? parsed.data.message : errorText(error);
  if (kind === "cancelled") return new DOMException("Permission denied by user", "NotAllowedError");
  if (kind === "permission")
    return new DOMException(`Screen recording was denied by the system: ${text}`, "NotAllowedError");
  if (kind === "unsupported")
    return new DOMException(text || "The desktop offers no screen recording", "NotSupportedError");
  return new DOMException(text || "The desktop's screen choice failed", "AbortError");
}

/** Asks the desktop; answers the chosen source as the recorder takes it. */
export async function choosePortalSource(ask: typeof invoke = invoke): Promise<CaptureSource> {
  let raw: unknown;
  try {
    raw = await ask("portal_capture_select", { restoreToken: keptChoice() });
  } catch (error) {
    throw asDisplayError(error);
  }
  const parsed = choiceSchema.safeParse(raw);
  if (!parsed.success) throw new DOMException("The desktop's answer is malformed", "AbortError");
  const choice = parsed.data;
  keepChoice(choice.restoreToken);
  return {
    id: choice.sourceId,
    // The desktop tells no title: the kind of source is what is known.
    name: choice.sourceType === "window" ? "Window" : "Screen",
    sourceType: choice.sourceType,
    thumbnail: null,
    width: choice.width,
    height: choice.height,
  };
}
