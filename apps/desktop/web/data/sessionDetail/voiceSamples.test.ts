import { beforeEach, describe, expect, it, vi } from "vitest";

const apiRequest = vi.hoisted(() => vi.fn());
vi.mock("@shell/api/client", () => ({ apiRequest }));

import { getVoiceSample, previewVoiceSample, VoiceSampleError } from "./voiceSamples";

const answer = (data: unknown) => apiRequest.mockResolvedValueOnce({ status: "success", data });

beforeEach(() => apiRequest.mockReset());

describe("voice samples", () => {
  it("previews a voice with a sample drawn from 0 to 17", async () => {
    for (const [random, n] of [
      [0, 0],
      [0.5, 9],
      [0.9999, 17],
    ] as const) {
      answer("http://127.0.0.1/sample.wav");
      await expect(previewVoiceSample("v 1", () => random)).resolves.toBe("http://127.0.0.1/sample.wav");
      expect(apiRequest).toHaveBeenLastCalledWith(`/self/voices/v%201/sample/${n}`);
    }
    answer({ url: "x" });
    await expect(getVoiceSample("v1", 0)).rejects.toBeInstanceOf(VoiceSampleError);
  });
});
