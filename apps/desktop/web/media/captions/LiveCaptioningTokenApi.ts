// The short-lived token one realtime speech-to-text connection needs.
import { z } from "zod";
import { apiRequest, envelopeOf } from "@shell/api/client";

const tokenAnswer = envelopeOf(z.object({ token: z.string().min(1) }));

/** GET "/self/tokens/live-captioning"; an answer without a text token fails. */
export async function getLiveCaptioningToken(): Promise<string> {
  const answer = tokenAnswer.safeParse(await apiRequest("/self/tokens/live-captioning"));
  if (!answer.success) throw new Error("The live-captioning token answer holds no token");
  return answer.data.data.token;
}
