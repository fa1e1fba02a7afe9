import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { registerAreas } from "@shell/areas/registry";
import { useAccountSwitchGuard } from "@shell/data/accountSwitchGuard";
import * as wipe from "@shell/data/clearUserData";
import { DATA_OWNER_KEY, DATA_OWNER_SALT_KEY } from "@shell/data/dataOwner";
import { __resetLogoutGuardForTests, useLogoutGuard } from "@shell/data/logoutGuard";
import { useUploadRecoveryStore } from "../data/recovery/uploadRecoveryStore";
import { isUploadQueuePaused, resumeUploadQueue } from "../data/uploads/uploadQueue";
import { useCloseGuard, useUnloadGuard } from "@shell/layout/closeGuard";
import { trackUnsynced } from "../notes/collab/unsynced";
import { AREAS } from "./areas";

const ENTRY_FIELDS = {
  type: "recording",
  title: "Lecture",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 1,
} as const;

const userA = { id: "user-a" } as User;
const userB = { id: "user-b" } as User;

beforeEach(() => {
  registerAreas(AREAS);
  localStorage.clear();
  vi.restoreAllMocks();
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true });
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  __resetLogoutGuardForTests();
  resumeUploadQueue();
});

function mountGuard() {
  const cache = { clear: vi.fn() };
  const wipeSpy = vi.spyOn(wipe, "clearUserData");
  renderHook(() => useAccountSwitchGuard(cache));
  const signIn = (user: User | null) =>
    act(() => useAuthStore.setState({ user, isAuthenticated: !!user, isInitialising: false }));
  return { cache, wipeSpy, signIn };
}

describe("account-switch guard", () => {
  it("a session restored without an owner record only records the owner", async () => {
    const { wipeSpy, signIn } = mountGuard();
    signIn(userA);
    await waitFor(() => expect(localStorage.getItem(DATA_OWNER_KEY)).toMatch(/^[0-9a-f]{64}$/));
    expect(wipeSpy).not.toHaveBeenCalled();
  });

  it("a first sign-in during the run wipes; the same user again does not; another user does", async () => {
    const { cache, wipeSpy, signIn } = mountGuard();
    signIn(null);
    signIn(userA);
    await waitFor(() => expect(wipeSpy).toHaveBeenCalledTimes(1));
    expect(cache.clear).toHaveBeenCalledTimes(1);
    const ownerA = localStorage.getItem(DATA_OWNER_KEY);
    const salt = localStorage.getItem(DATA_OWNER_SALT_KEY);
    expect(salt).toMatch(/^[0-9a-f-]{36}$/);

    signIn(null);
    signIn(userA);
    await waitFor(() => expect(localStorage.getItem(DATA_OWNER_KEY)).toBe(ownerA));
    await new Promise((r) => setTimeout(r, 10));
    expect(wipeSpy).toHaveBeenCalledTimes(1);

    signIn(null);
    signIn(userB);
    await waitFor(() => expect(wipeSpy).toHaveBeenCalledTimes(2));
    expect(wipeSpy).toHaveBeenLastCalledWith();
    expect(localStorage.getItem(DATA_OWNER_KEY)).not.toBe(ownerA);
    expect(localStorage.getItem(DATA_OWNER_SALT_KEY)).toBe(salt);
  });

  it("does nothing while the restore is still running", async () => {
    const { wipeSpy } = mountGuard();
    act(() => useAuthStore.setState({ user: userB, isInitialising: true }));
    await new Promise((r) => setTimeout(r, 10));
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBeNull();
    expect(wipeSpy).not.toHaveBeenCalled();
  });
});

function GuardHarness({ signOut }: { signOut: (o: { preserveRecordings?: boolean }) => Promise<void> }) {
  const { requestLogout, logoutGuardDialog } = useLogoutGuard(signOut);
  return (
    <>
      <button onClick={requestLogout}>Sign out</button>
      {logoutGuardDialog}
    </>
  );
}

describe("sign-out guard", () => {
  it("with no pending uploads signs out at once without preserving; a double press signs out once", async () => {
    let finish!: () => void;
    const signOut = vi.fn(() => new Promise<void>((r) => (finish = r)));
    render(<GuardHarness signOut={signOut} />);
    const button = screen.getByRole("button", { name: "Sign out" });
    await userEvent.click(button);
    await userEvent.click(button);
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(signOut).toHaveBeenCalledWith({});
    finish();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("another user's pending uploads open no dialog", async () => {
    act(() => useAuthStore.setState({ user: userA }));
    useUploadRecoveryStore.setState({
      pendingSessions: [{ ...ENTRY_FIELDS, recoveryId: "r", createdAt: 1, upload: { ownerUserId: "someone-else" } }],
    });
    const signOut = vi.fn(async () => undefined);
    render(<GuardHarness signOut={signOut} />);
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(signOut).toHaveBeenCalledWith({});
  });

  it("with this user's upload pending asks first; confirming pauses the queue and preserves recordings", async () => {
    act(() => useAuthStore.setState({ user: userA }));
    useUploadRecoveryStore.setState({
      pendingSessions: [{ ...ENTRY_FIELDS, recoveryId: "r", createdAt: 1, upload: { ownerUserId: "user-a" } }],
    });
    const signOut = vi.fn(async () => undefined);
    render(<GuardHarness signOut={signOut} />);
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(signOut).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Sign out anyway" }));
    expect(signOut).toHaveBeenCalledWith({ preserveRecordings: true });
    expect(isUploadQueuePaused()).toBe(true);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("a failed sign-out from the dialog resumes the queue and shows the failure line", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    useUploadRecoveryStore.setState({
      pendingSessions: [{ ...ENTRY_FIELDS, recoveryId: "r", createdAt: 1, nativeRecordingId: "rec-1" }],
    });
    const signOut = vi.fn(async () => {
      throw new Error("offline");
    });
    render(<GuardHarness signOut={signOut} />);
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(screen.getByRole("alert", { hidden: true })).not.toBeVisible();
    await userEvent.click(screen.getByRole("button", { name: "Sign out anyway" }));
    await waitFor(() =>
      expect(screen.getByRole("alert")).toHaveTextContent(
        "Signing out did not complete. Your uploads will keep going.",
      ),
    );
    expect(isUploadQueuePaused()).toBe(false);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});

describe("notes with edits the server has not got", () => {
  let unsynced = true;
  let untrack: () => void = () => {};
  beforeEach(() => {
    unsynced = true;
    untrack = trackUnsynced({ hasUnsyncedEdits: () => unsynced });
    return () => untrack();
  });

  it.each([
    ["staying keeps the user signed in", "Stay", false, undefined],
    ["leaving signs out without keeping recordings", "Leave anyway", false, {}],
    ["leaving with an upload pending too keeps the recordings", "Leave anyway", true, { preserveRecordings: true }],
  ])("sign-out asks first: %s", async (_case, answer, uploadPending, signedOutWith) => {
    act(() => useAuthStore.setState({ user: userA }));
    if (uploadPending)
      useUploadRecoveryStore.setState({
        pendingSessions: [{ ...ENTRY_FIELDS, recoveryId: "r", createdAt: 1, upload: { ownerUserId: "user-a" } }],
      });
    const signOut = vi.fn(async () => undefined);
    render(<GuardHarness signOut={signOut} />);
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("Leave with unsynced notes?");
    expect(signOut).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: answer }));
    if (signedOutWith) expect(signOut).toHaveBeenCalledWith(signedOutWith);
    else expect(signOut).not.toHaveBeenCalled();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  function CloseHarness({ close }: { close: () => void }) {
    const { requestClose, closeGuardDialog } = useCloseGuard(close);
    useUnloadGuard();
    return (
      <>
        <button onClick={requestClose}>Close window</button>
        {closeGuardDialog}
      </>
    );
  }

  it.each([
    ["Stay", 0],
    ["Leave anyway", 1],
  ])("the title bar's close asks first with unsynced edits: %s", async (answer, closes) => {
    const close = vi.fn();
    render(<CloseHarness close={close} />);
    await userEvent.click(screen.getByRole("button", { name: "Close window" }));
    expect(close).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toHaveTextContent("Some of your note changes haven't reached the server yet.");
    await userEvent.click(screen.getByRole("button", { name: answer }));
    expect(close).toHaveBeenCalledTimes(closes);
  });

  it("synced notes let sign-out and close go at once", async () => {
    unsynced = false;
    const signOut = vi.fn(async () => undefined);
    const close = vi.fn();
    render(
      <>
        <GuardHarness signOut={signOut} />
        <CloseHarness close={close} />
      </>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    await userEvent.click(screen.getByRole("button", { name: "Close window" }));
    expect(signOut).toHaveBeenCalledWith({});
    expect(close).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  // The window manager's close skips the title bar: the page cancels its
  // unload, and the shell asks natively.
  const unloadCancelled = () => {
    const event = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it("an unload is cancelled only while edits are unsynced and leaving was not answered", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: Date.parse("2026-01-01T10:00:00Z") });
    try {
      const close = vi.fn();
      const { unmount } = render(<CloseHarness close={close} />);
      expect(unloadCancelled()).toBe(true);
      unsynced = false;
      expect(unloadCancelled()).toBe(false);
      unsynced = true;
      await userEvent.click(screen.getByRole("button", { name: "Close window" }));
      await userEvent.click(screen.getByRole("button", { name: "Leave anyway" }));
      expect(close).toHaveBeenCalledTimes(1);
      // The close that follows our own dialog asks nothing more.
      expect(unloadCancelled()).toBe(false);
      // A window that is still here later asks again.
      vi.advanceTimersByTime(11_000);
      expect(unloadCancelled()).toBe(true);
      unmount();
      expect(unloadCancelled()).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});
