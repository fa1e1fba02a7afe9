import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { installFakeShell, removeFakeShell, type FakeShell } from "@shell/test/fakeShell";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { UPDATE_ANNOUNCE_PERCENTS, progressToAnnounce } from "./UpdateBanner";
import type { UpdateProgress } from "./updater";

const spoken = vi.hoisted(() => [] as Array<[string, string]>);
vi.mock("@shell/feedback/Announcer", () => ({
  announce: (text: string, politeness = "polite") => spoken.push([text, politeness]),
}));

beforeEach(() => {
  spoken.length = 0;
});
afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
  vi.resetModules();
});

async function desktop(label = "main") {
  vi.resetModules();
  const shell = installFakeShell(label);
  const updater = await import("./updater");
  return { shell, updater };
}

describe("spoken progress", () => {
  const speak = (percents: number[], announced = new Set<number>()) =>
    percents.map((p) => progressToAnnounce(p, announced));

  it.each<[string, number[], Array<number | null>]>([
    ["steady steps", [10, 30, 31, 60, 99], [null, 25, null, 50, 75]],
    ["a jump over thresholds", [10, 80], [null, 75]],
    ["a jump then the rest", [55, 60, 76, 100], [50, null, 75, null]],
    ["nothing before 25", [0, 1, 24], [null, null, null]],
  ])("%s", (_what, percents, expected) => {
    expect(speak(percents)).toEqual(expected);
  });

  it("a jump marks every threshold it passed as spoken", () => {
    const announced = new Set<number>();
    progressToAnnounce(80, announced);
    expect([...announced].sort()).toEqual([...UPDATE_ANNOUNCE_PERCENTS]);
  });
});

describe("the update commands", () => {
  it("in a browser the check asks nothing and finds nothing", async () => {
    vi.resetModules();
    const { checkForUpdate } = await import("./updater");
    await expect(checkForUpdate()).resolves.toBeNull();
  });

  it.each<[string, unknown, unknown]>([
    ["an update", { version: "2.2.0", notes: "Fixes" }, { version: "2.2.0", notes: "Fixes" }],
    ["an update without notes", { version: "2.2.0" }, { version: "2.2.0", notes: null }],
    [
      "an update of an installed package",
      { version: "2.2.0", notes: null, packageManaged: true },
      { version: "2.2.0", notes: null, packageManaged: true },
    ],
    ["an update of a plain executable", { version: "2.2.0", packageManaged: false }, { version: "2.2.0", notes: null }],
    ["a malformed package flag", { version: "2.2.0", packageManaged: "yes" }, null],
    ["none", null, null],
    ["a malformed answer", { version: 3 }, null],
    ["a failure", new Error("network"), null],
  ])("the check answers %s", async (_what, answer, expected) => {
    const { shell, updater } = await desktop();
    shell.answers.check_for_update = answer;
    await expect(updater.checkForUpdate()).resolves.toEqual(expected);
  });

  it("installing forwards one event per whole percent, listens before it asks and stops listening after", async () => {
    const { shell, updater } = await desktop();
    const events: UpdateProgress[] = [
      { downloaded: 0, total: null },
      { downloaded: 5, total: null },
    ];
    for (const d of [10, 10.5, 11, 50, 50.9, 100]) events.push({ downloaded: d, total: 100 });
    shell.answers.install_update = () => {
      expect(shell.listenerCount("cv:update-progress")).toBe(1);
      for (const p of events) shell.emit("cv:update-progress", p);
      shell.emit("cv:update-progress", { downloaded: "x" });
      return null;
    };
    const got: UpdateProgress[] = [];
    await updater.installUpdate((p) => got.push(p));
    expect(got.map((p) => p.downloaded)).toEqual([0, 5, 10, 11, 50, 100]);
    expect(shell.listenerCount("cv:update-progress")).toBe(0);
  });

  it("a failed installation rejects with the command's text and stops listening", async () => {
    const { shell, updater } = await desktop();
    shell.answers.install_update = { reject: "signature" };
    await expect(updater.installUpdate(() => {})).rejects.toBe("signature");
    expect(shell.listenerCount("cv:update-progress")).toBe(0);
  });
});

describe("UpdateBanner", () => {
  let activity: ReturnType<typeof import("@shell/test/fakeAreas").registerFakeRecording>;
  async function mountBanner(shell: FakeShell | null) {
    const { UpdateBanner } = await import("./UpdateBanner");
    // The banner's own module graph: loaded after the fake shell.
    activity = (await import("@shell/test/fakeAreas")).registerFakeRecording();
    await (await import("@shell/i18n")).loadWholeFallback();
    const view = render(
      <>
        <main id={MAIN_CONTENT_ID} tabIndex={-1} />
        <UpdateBanner />
      </>,
    );
    return { view, shell };
  }
  const afterDelay = async () => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
  };
  const installButton = () => screen.getByRole("button", { name: /Download & Restart|Try again|Downloading…/ });
  const checks = (shell: FakeShell) => shell.calls.filter((c) => c.cmd === "check_for_update").length;

  it.each([
    ["a pop-out window", "panel-s1-notes", { version: "2.2.0" }],
    ["no update", "main", null],
  ])("%s shows and says nothing", async (_what, label, answer) => {
    vi.useFakeTimers();
    const { shell } = await desktop(label);
    shell.answers.check_for_update = answer;
    await mountBanner(shell);
    await afterDelay();
    expect(checks(shell)).toBe(label === "main" ? 1 : 0);
    expect(screen.queryByTestId("update-banner")).toBeNull();
    expect(spoken).toEqual([]);
  });

  it("a banner gone within the delay checks nothing", async () => {
    vi.useFakeTimers();
    const { shell } = await desktop();
    const { view } = await mountBanner(shell);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(4999);
    });
    view.unmount();
    await afterDelay();
    expect(checks(shell)).toBe(0);
  });

  it("offers the update once, with its notes; Escape dismisses it and focuses the main content", async () => {
    vi.useFakeTimers();
    const { shell } = await desktop();
    shell.answers.check_for_update = { version: "2.2.0", notes: "Faster uploads." };
    await mountBanner(shell);
    await afterDelay();
    const banner = screen.getByRole("region", { name: "Update available (v2.2.0)" });
    expect(banner).toHaveTextContent("Faster uploads.");
    expect(spoken).toEqual([["Update available (v2.2.0)", "polite"]]);
    await afterDelay();
    expect(checks(shell)).toBe(1);
    fireEvent.keyDown(installButton(), { key: "Escape" });
    expect(screen.queryByTestId("update-banner")).toBeNull();
    expect(document.activeElement?.id).toBe(MAIN_CONTENT_ID);
  });

  it("an installed package's update is only told of: the package manager installs it", async () => {
    vi.useFakeTimers();
    const { shell } = await desktop();
    shell.answers.check_for_update = { version: "2.2.0", notes: "Faster uploads.", packageManaged: true };
    await mountBanner(shell);
    await afterDelay();
    const banner = screen.getByRole("region", { name: "Update available (v2.2.0)" });
    expect(banner).toHaveTextContent("Installed as a system package: update Corvane with your package manager.");
    expect(screen.queryByRole("button", { name: /Download & Restart/ })).toBeNull();
    // Even while a recording runs, only the package note is shown.
    act(() => activity.getState().activate("l1"));
    expect(screen.queryByText("Finish your recording before updating.")).toBeNull();
    fireEvent.keyDown(screen.getByRole("button", { name: "Dismiss update notification" }), { key: "Escape" });
    expect(screen.queryByTestId("update-banner")).toBeNull();
    expect(shell.calls.some((c) => c.cmd === "install_update")).toBe(false);
  });

  it("refuses to install while a recording runs, by mouse or keyboard, and says why", async () => {
    vi.useFakeTimers();
    const { shell } = await desktop();
    shell.answers.check_for_update = { version: "2.2.0", notes: null };
    await mountBanner(shell);
    await afterDelay();
    act(() => activity.getState().activate("l1"));
    const button = installButton();
    const note = screen.getByText("Finish your recording before updating.");
    expect(button).toHaveAttribute("aria-disabled", "true");
    expect(button).toHaveAttribute("aria-describedby", note.id);
    fireEvent.click(button);
    fireEvent.keyDown(button, { key: "Enter" });
    expect(shell.calls.some((c) => c.cmd === "install_update")).toBe(false);
    act(() => activity.getState().deactivate());
    expect(screen.queryByText("Finish your recording before updating.")).toBeNull();
    expect(installButton()).toHaveAttribute("aria-disabled", "false");
  });

  it("installs with progress, speaks each threshold once per attempt, and offers a retry after a failure", async () => {
    const { shell } = await desktop();
    shell.answers.check_for_update = { version: "2.2.0", notes: null };
    let finish: (outcome: unknown) => void = () => {};
    shell.answers.install_update = () => new Promise((_resolve, reject) => (finish = reject));
    vi.useFakeTimers();
    await mountBanner(shell);
    await afterDelay();
    vi.useRealTimers();

    const attempt = async (percents: number[]) => {
      await act(async () => void fireEvent.click(installButton()));
      const bar = await screen.findByRole("progressbar");
      expect(bar).toHaveAccessibleName("Preparing download");
      await act(async () => void shell.emit("cv:update-progress", { downloaded: 1, total: null }));
      expect(screen.queryByText(/^\d+%$/)).toBeNull();
      for (const p of percents)
        await act(async () => void shell.emit("cv:update-progress", { downloaded: p, total: 100 }));
      expect(screen.getByRole("progressbar")).toHaveAttribute(
        "aria-valuetext",
        `${percents.at(-1)} percent downloaded`,
      );
      expect(screen.getByText(`${percents.at(-1)}%`)).toHaveAttribute("aria-hidden", "true");
      fireEvent.keyDown(installButton(), { key: "Escape" });
      expect(screen.getByTestId("update-banner")).toBeInTheDocument();
      expect(installButton()).toHaveAttribute("aria-disabled", "true");
      await act(async () => finish("network"));
    };

    await attempt([10, 30, 31, 60, 99]);
    expect(screen.getByText("The update could not be installed. Please try again.")).toBeInTheDocument();
    expect(installButton()).toHaveTextContent("Try again");
    await attempt([10, 80]);
    const willRestart = "Downloading the update. The app will restart when it is ready.";
    const failed = "The update could not be installed. Please try again.";
    expect(spoken).toEqual([
      ["Update available (v2.2.0)", "polite"],
      [willRestart, "assertive"],
      ["25 percent downloaded", "polite"],
      ["50 percent downloaded", "polite"],
      ["75 percent downloaded", "polite"],
      [failed, "assertive"],
      [willRestart, "assertive"],
      ["75 percent downloaded", "polite"],
      [failed, "assertive"],
    ]);
    expect(shell.calls.filter((c) => c.cmd === "install_update")).toHaveLength(2);
  });
});
