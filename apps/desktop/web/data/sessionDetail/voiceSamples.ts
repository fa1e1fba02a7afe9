// Voice samples the session viewer's voice pickers preview.
import { apiRequest, type ApiEnvelope } from "@shell/api/client";

const seg = encodeURIComponent;

export class VoiceSampleError extends Error {
  override name = "VoiceSampleError";
}

/** A playable address of sample n of a voice. */
export async function getVoiceSample(voiceId: string, n: number): Promise<string> {
  const answer = await apiRequest<ApiEnvelope<unknown>>(`/self/voices/${seg(voiceId)}/sample/${seg(String(n))}`);
  if (typeof answer?.data !== "string" || answer.data === "")
    throw new VoiceSampleError("The voice sample answer has no address");
  return answer.data;
}

export const VOICE_SAMPLE_COUNT = 18;

/** A sample address of the voice, the sample drawn uniformly from the 18 there are. */
export function previewVoiceSample(voiceId: string, random: () => number = Math.random): Promise<string> {
  return getVoiceSample(voiceId, Math.min(VOICE_SAMPLE_COUNT - 1, Math.floor(random() * VOICE_SAMPLE_COUNT)));
}
