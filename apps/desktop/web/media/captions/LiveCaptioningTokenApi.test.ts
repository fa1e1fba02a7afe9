import { describe, expect, it, vi } from "vitest";

const { apiRequest } = vi.hoisted(() => ({ apiRequest: vi.fn() }));
vi.mock("@shell/api/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@shell/api/client")>()),
  apiRequest,
}));

import { ApiError } from "@shell/api/ApiError";
import { getLiveCaptioningToken } from "./LiveCaptioningTokenApi";

describe("getLiveCaptioningToken", () => {
  it("answers data.token of GET /self/tokens/live-captioning", async () => {
    apiRequest.mockResolvedValueOnce({ status: "success", data: { token: "sutkn_abc" } });
    await expect(getLiveCaptioningToken()).resolves.toBe("sutkn_abc");
    expect(apiRequest).toHaveBeenCalledWith("/self/tokens/live-captioning");
  });

  it.each([
    [{ status: "success", data: {} }],
    [{ status: "success", data: { token: 5 } }],
    [{ status: "success", data: { token: "" } }],
    [null],
    ["sutkn"],
  ])("an answer without a text token fails: %j", async (answer) => {
    apiRequest.mockResolvedValueOnce(answer);
    await expect(getLiveCaptioningToken()).rejects.toThrow("holds no token");
  });

  it("passes a refusal through unchanged", async () => {
    const refusal = new ApiError(403, { code: "FORBIDDEN" });
    apiRequest.mockRejectedValueOnce(refusal);
    await expect(getLiveCaptioningToken()).rejects.toBe(refusal);
  });
});
