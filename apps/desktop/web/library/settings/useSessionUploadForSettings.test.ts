import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { renderHook, waitFor } from "@testing-library/react";
import { freshClient, startTestStandin, storeTokensFor, type Standin } from "@shell/test/standin";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useSessionUploadForSettings } from "./useSessionUploadForSettings";
import { loadReadingVoices } from "./SettingsHost";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(async () => {
  freshClient(standin, { reseed: true });
  await storeTokensFor(standin, "student");
  useUiPreferencesStore.getState().reset();
});

function studentSessionWithMedia() {
  const studentId = standin.state.demo.student.id;
  const session = [...standin.state.sessions.values()].find(
    (s) => s.userId === studentId && s.uploads.some((u: { type: string }) => u.type === "cv-desktop-recording"),
  );
  if (!session) throw new Error("the seed has no recorded session for the student");
  return session as { id: string; uploads: { id: string; type: string }[] };
}

describe("the session page's upload for the settings", () => {
  it("is published from the session's media upload while the page stands and cleared on leaving", async () => {
    const session = studentSessionWithMedia();
    const { unmount } = renderHook(() => useSessionUploadForSettings(session.id));
    await waitFor(() => expect(useUiPreferencesStore.getState().currentSessionUploadId).not.toBeNull());
    const uploadId = useUiPreferencesStore.getState().currentSessionUploadId!;
    expect(session.uploads.map((u) => u.id)).toContain(uploadId);
    const list = await loadReadingVoices(uploadId);
    expect(list.defaultVoiceId).toBe("default");
    expect(list.voices.map((v) => v.voiceId)).toEqual(["default", "aria"]);
    expect(Object.keys(list.voices[0]!).sort()).toEqual(["accents", "description", "name", "voiceId"]);
    unmount();
    expect(useUiPreferencesStore.getState().currentSessionUploadId).toBeNull();
  });

  it("an answer for a page already left is dropped, and a known id needs no request", async () => {
    const session = studentSessionWithMedia();
    const { unmount } = renderHook(() => useSessionUploadForSettings(session.id));
    unmount();
    await new Promise((r) => setTimeout(r, 200));
    expect(useUiPreferencesStore.getState().currentSessionUploadId).toBeNull();
    const known = renderHook(() => useSessionUploadForSettings(session.id, "upload-1"));
    expect(useUiPreferencesStore.getState().currentSessionUploadId).toBe("upload-1");
    known.unmount();
    expect(useUiPreferencesStore.getState().currentSessionUploadId).toBeNull();
  });
});
