import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearUserData } from "@shell/data/clearUserData";
import { invoke } from "@shell/platform/invoke";
import { classifyDisplayMediaError } from "../capturePresets";
import { CHOICE_KEY, choosePortalSource, keptChoice } from "./portalChoice";
import { pickDisplayStream } from "./nativeCapture";
import { SourcePickerDialog } from "./SourcePickerDialog";
import { requestCaptureSource, useSourcePickerStore, type CaptureSource } from "./sourcePickerStore";

vi.mock("@shell/platform/invoke", async (actual) => ({
  ...(await actual<typeof import("@shell/platform/invoke")>()),
  invoke: vi.fn(),
}));

const answer = { sourceId: "portal-3", sourceType: "screen", width: 1280, height: 720, restoreToken: "tok-1" };
const portalEntry: CaptureSource = {
  id: "portal",
  name: "",
  sourceType: "portal",
  thumbnail: null,
  width: 0,
  height: 0,
};

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  useSourcePickerStore.getState().choose(null);
});

describe("the desktop's screen choice", () => {
  it("passes the kept token, keeps the new one, and answers the source the recorder takes", async () => {
    localStorage.setItem(CHOICE_KEY, "tok-0");
    const ask = vi.fn(async () => answer);
    const source = await choosePortalSource(ask as never);
    expect(ask).toHaveBeenCalledWith("portal_capture_select", { restoreToken: "tok-0" });
    expect(source).toMatchObject({ id: "portal-3", sourceType: "screen", width: 1280, height: 720 });
    expect(keptChoice()).toBe("tok-1");
    // The desktop keeps nothing this time: nor do we.
    await choosePortalSource((async () => ({ ...answer, restoreToken: null })) as never);
    expect(keptChoice()).toBeNull();
  });

  it("sends no stored value that is not a token", async () => {
    localStorage.setItem(CHOICE_KEY, "../../x y");
    const ask = vi.fn(async () => answer);
    await choosePortalSource(ask as never);
    expect(ask).toHaveBeenCalledWith("portal_capture_select", { restoreToken: null });
  });

  it.each([
    [{ kind: "cancelled", message: "The screen choice was cancelled" }, "cancelled"],
    [{ kind: "permission", message: "The desktop refused the screen recording (Start)" }, "permission"],
    [{ kind: "unsupported", message: "The desktop offers no screen recording: no portal" }, "unsupported"],
    [{ kind: "failed", message: "The desktop did not answer (Start)" }, "failed"],
    ["a plain failure", "failed"],
  ])("maps the portal's failure %j onto the %s case and keeps the token", async (failure, kind) => {
    localStorage.setItem(CHOICE_KEY, "tok-0");
    const error = await choosePortalSource((async () => Promise.reject(failure)) as never).catch((e: unknown) => e);
    expect(classifyDisplayMediaError(error, 5000).kind).toBe(kind);
    expect(keptChoice()).toBe("tok-0");
  });

  it("refuses a malformed answer", async () => {
    for (const bad of [null, { ...answer, sourceId: "window-3" }, { ...answer, width: 0 }]) {
      await expect(choosePortalSource((async () => bad) as never)).rejects.toMatchObject({ name: "AbortError" });
    }
  });

  it("is wiped at sign-out", () => {
    localStorage.setItem(CHOICE_KEY, "tok-0");
    clearUserData();
    expect(localStorage.getItem(CHOICE_KEY)).toBeNull();
  });

  it("the picker offers the desktop's choice and forgets the chosen screen", async () => {
    localStorage.setItem(CHOICE_KEY, "tok-0");
    render(<SourcePickerDialog />);
    const picked = requestCaptureSource([portalEntry]);
    const option = await screen.findByRole("option", { name: "Choose with the desktop" });
    // No window list and no X11 hint here: the desktop tells no titles.
    expect(screen.queryByText(/Minimised windows/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Forget the chosen screen" }));
    expect(keptChoice()).toBeNull();
    await waitFor(() => expect(screen.queryByRole("button", { name: "Forget the chosen screen" })).toBeNull());
    fireEvent.click(option);
    fireEvent.click(screen.getByRole("button", { name: "Record" }));
    await expect(picked).resolves.toMatchObject({ id: "portal", sourceType: "portal" });
  });

  it("lets go of a chosen screen no recording takes, once, when its track stops", async () => {
    const calls: [string, unknown][] = [];
    vi.mocked(invoke).mockImplementation((async (cmd: string, args?: unknown) => {
      calls.push([cmd, args]);
      if (cmd === "list_capture_sources") return [portalEntry];
      if (cmd === "portal_capture_select") return answer;
      return null;
    }) as never);
    const picking = pickDisplayStream();
    await waitFor(() => expect(useSourcePickerStore.getState().sources).not.toBeNull());
    useSourcePickerStore.getState().choose(portalEntry);
    const track = (await picking).getVideoTracks()[0]!;
    expect(calls.map(([cmd]) => cmd)).toEqual(["list_capture_sources", "portal_capture_select"]);
    track.stop();
    track.stop();
    expect(calls.slice(2)).toEqual([["portal_capture_release", { sourceId: "portal-3" }]]);
  });

  it("the picker gone answers its open request with none", async () => {
    const { unmount } = render(<SourcePickerDialog />);
    const picked = requestCaptureSource([portalEntry]);
    await screen.findByRole("option", { name: "Choose with the desktop" });
    unmount();
    await expect(picked).resolves.toBeNull();
  });
});
