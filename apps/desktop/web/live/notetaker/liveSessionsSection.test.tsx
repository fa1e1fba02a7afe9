import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LiveSessionsSection } from "./LiveSessionsSection";
import { guestLink, liveSessionStatusBadge, sortLiveSessions, type LiveSessionRow } from "./noteTakerModel";

const row = (id: string | null, over: Partial<LiveSessionRow> = {}): LiveSessionRow => ({
  id,
  title: `Session ${id}`,
  startTime: null,
  endTime: null,
  status: null,
  cvSubmitted: false,
  ...over,
});

const writeText = vi.fn<(text: string) => Promise<void>>();
beforeEach(() => {
  writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});
afterEach(() => vi.useRealTimers());

const rowNames = () =>
  screen
    .getAllByRole("row")
    .map((r) => r.getAttribute("aria-label"))
    .filter(Boolean);
const renderSection = (props: Partial<React.ComponentProps<typeof LiveSessionsSection>> = {}) => {
  const onOpenSession = vi.fn();
  const view = render(<LiveSessionsSection sessions={[]} loading={false} onOpenSession={onOpenSession} {...props} />);
  return { onOpenSession, ...view };
};

describe("liveSessionStatusBadge", () => {
  it.each([
    ["completed", true, { labelKey: "noteTaker.statusConfirmed", colour: "success" }],
    ["task-in-progress", true, { labelKey: "noteTaker.statusSubmitted", colour: "info" }],
    ["in-progress", false, { labelKey: "noteTaker.statusInProgress", colour: "info" }],
    ["canceled", false, { labelKey: "noteTaker.statusCancelled", colour: "error" }],
    ["cancelled", false, { labelKey: "noteTaker.statusCancelled", colour: "error" }],
    [null, false, { labelKey: "noteTaker.statusScheduled", colour: "warning" }],
    ["pending", false, { text: "pending", colour: "warning" }],
  ] as const)("%s, submitted %s", (status, submitted, badge) => {
    expect(liveSessionStatusBadge(status, submitted)).toEqual(badge);
  });

  it.each([
    ["task-in-progress", false, { labelKey: "noteTaker.statusUploadFailed", colour: "error" }],
    [null, false, { labelKey: "noteTaker.statusUploadFailed", colour: "error" }],
    // A later complete upload, or the service's confirmation, stands over a failed attempt.
    ["task-in-progress", true, { labelKey: "noteTaker.statusSubmitted", colour: "info" }],
    ["completed", false, { labelKey: "noteTaker.statusConfirmed", colour: "success" }],
  ] as const)("a failed upload with %s, submitted %s", (status, submitted, badge) => {
    expect(liveSessionStatusBadge(status, submitted, true)).toEqual(badge);
  });
});

describe("the live sessions table", () => {
  const rows = [
    row("a", { title: "Beta", startTime: "2026-03-02T10:00:00Z", status: "completed" }),
    row("b", { title: "alpha", startTime: null }),
    row("c", { title: "Gamma", startTime: "2026-03-03T10:00:00Z", endTime: "2026-03-03T11:00:00Z" }),
    row(null, { title: "No id" }),
  ];

  it("sorts from start time descending through the click cycle; a missing start sorts last", () => {
    renderSection({ sessions: rows });
    expect(rowNames()).toEqual(["Gamma", "Beta", "alpha"]);
    const start = screen.getByRole("button", { name: "Sort by Start time" });
    const header = start.closest("th")!;
    expect(header).toHaveAttribute("aria-sort", "descending");
    fireEvent.click(start);
    expect(header).toHaveAttribute("aria-sort", "none");
    expect(rowNames()).toEqual(["Beta", "alpha", "Gamma"]);
    fireEvent.click(start);
    expect(rowNames()).toEqual(["alpha", "Beta", "Gamma"]);
    fireEvent.click(start);
    expect(header).toHaveAttribute("aria-sort", "descending");
    fireEvent.click(screen.getByRole("button", { name: "Sort by Session" }));
    expect(header).toHaveAttribute("aria-sort", "none");
    expect(rowNames()).toEqual(["alpha", "Beta", "Gamma"]);
    expect(screen.queryByText("No id")).toBeNull();
  });

  it("sorts by status as text, a missing status as empty", () => {
    const sorted = sortLiveSessions([row("1", { status: "x" }), row("2"), row("3", { status: "b" })], {
      key: "status",
      direction: "asc",
    });
    expect(sorted.map((r) => r.id)).toEqual(["2", "3", "1"]);
  });

  it("shows times, dashes and the badge, and markup as text", () => {
    renderSection({ sessions: [row("x", { title: "<b>bold</b>", status: "<i>odd</i>" })] });
    const r = screen.getByRole("row", { name: "<b>bold</b>" });
    expect(within(r).getAllByText("—")).toHaveLength(2);
    expect(within(r).getByText("<i>odd</i>")).toBeInTheDocument();
    expect(r.querySelector("b")).toBeNull();
  });

  it("placeholders while loading, then the empty state once, and the collapse happens once", () => {
    const { rerender, onOpenSession } = renderSection({ loading: true, onJoinBySessionId: vi.fn() });
    expect(document.querySelectorAll("[data-placeholder]")).toHaveLength(3);
    expect(screen.queryByText("No live sessions yet")).toBeNull();
    rerender(
      <LiveSessionsSection
        sessions={[row(null)]}
        loading={false}
        onOpenSession={onOpenSession}
        onJoinBySessionId={vi.fn()}
      />,
    );
    const head = screen.getByRole("button", { name: "My live sessions" });
    expect(head).toHaveAttribute("aria-expanded", "false");
    fireEvent.click(head);
    expect(head).toHaveAttribute("aria-expanded", "true");
    rerender(
      <LiveSessionsSection sessions={[]} loading={false} onOpenSession={onOpenSession} onJoinBySessionId={vi.fn()} />,
    );
    expect(head).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByText("No live sessions yet")).toBeInTheDocument();
    expect(screen.getByText("Open session by ID")).toBeInTheDocument();
  });

  it("opens a row by click and by Enter on the row, not by Enter on its copy button", () => {
    const { onOpenSession } = renderSection({ sessions: [row("a", { title: "A" })] });
    const r = screen.getByRole("row", { name: "A" });
    fireEvent.click(r);
    fireEvent.keyDown(r, { key: " " });
    expect(onOpenSession.mock.calls).toEqual([["a"], ["a"]]);
    const copy = within(r).getByRole("button", { name: "Copy guest link" });
    fireEvent.keyDown(copy, { key: "Enter" });
    fireEvent.click(copy);
    expect(onOpenSession).toHaveBeenCalledTimes(2);
    expect(writeText).toHaveBeenCalledWith(`${window.location.origin}/join/a`);
  });

  it("copy A then B one second later: A's mark goes at once, B's lasts 2000 ms from its own copy", async () => {
    vi.useFakeTimers();
    renderSection({ sessions: [row("a", { title: "A" }), row("b", { title: "B" })] });
    const copyOf = (name: string) =>
      within(screen.getByRole("row", { name })).getByRole("button", { name: "Copy guest link" });
    const marked = () =>
      [...document.querySelectorAll("[data-copied]")].map((b) => b.closest("tr")!.getAttribute("aria-label"));
    await act(async () => void fireEvent.click(copyOf("A")));
    expect(marked()).toEqual(["A"]);
    await act(async () => void vi.advanceTimersByTime(1000));
    await act(async () => void fireEvent.click(copyOf("B")));
    expect(marked()).toEqual(["B"]);
    await act(async () => void vi.advanceTimersByTime(1999));
    expect(marked()).toEqual(["B"]);
    await act(async () => void vi.advanceTimersByTime(1));
    expect(marked()).toEqual([]);
  });

  it("copies the configured address, and without one the buttons are held back with the reason", async () => {
    const view = renderSection({ sessions: [row("a", { title: "A" })], guestLinkBase: "https://guests.test/" });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy guest link" })));
    expect(writeText).toHaveBeenCalledWith("https://guests.test/join/a");
    view.unmount();
    writeText.mockClear();
    renderSection({ sessions: [row("a", { title: "A" }), row("b", { title: "B" })], guestLinkBase: null });
    for (const copy of screen.getAllByRole("button", { name: "Copy guest link" })) {
      expect(copy).toHaveAttribute("aria-disabled", "true");
      expect(copy).toHaveAccessibleDescription(/No guest address is set up/);
      await act(async () => void fireEvent.click(copy));
    }
    expect(writeText).not.toHaveBeenCalled();
    expect(document.querySelector("[data-copied]")).toBeNull();
  });

  it("a failed clipboard write shows no mark", async () => {
    writeText.mockRejectedValue(new Error("denied"));
    renderSection({ sessions: [row("a", { title: "A" })] });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Copy guest link" })));
    expect(document.querySelector("[data-copied]")).toBeNull();
  });

  it.each([
    ["https://web.example/", "a b/c", "https://web.example/join/a%20b%2Fc"],
    ["https://web.example", "1234", "https://web.example/join/1234"],
  ])("the guest link of %s and %s", (base, id, link) => {
    expect(guestLink(base, id)).toBe(link);
  });

  it("opens by a trimmed id and empties the field; spaces alone keep Open disabled", () => {
    const onJoin = vi.fn();
    renderSection({ sessions: [row("a")], onJoinBySessionId: onJoin });
    const field = screen.getByRole("textbox", { name: "Session UUID" });
    const open = screen.getByRole("button", { name: "Open" });
    fireEvent.change(field, { target: { value: "   " } });
    expect(open).toBeDisabled();
    fireEvent.submit(field.closest("form")!);
    expect(onJoin).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: " 1234 " } });
    fireEvent.click(open);
    expect(onJoin).toHaveBeenCalledWith("1234");
    expect(field).toHaveValue("");
  });

  it("retry: only for pending rows; a failure turns the button to its failed state, a new press retries", async () => {
    let fail!: (e: Error) => void;
    const onRetry = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    renderSection({
      sessions: [row("a", { title: "A" }), row("b", { title: "B" })],
      pendingUploadSessionIds: new Set(["a"]),
      onRetryUpload: onRetry,
    });
    expect(screen.queryByRole("button", { name: "Retry audio upload for B" })).toBeNull();
    const button = screen.getByRole("button", { name: "Retry audio upload for A" });
    expect(button).toHaveAttribute("data-retry", "idle");
    fireEvent.click(button);
    expect(button).toHaveAttribute("data-retry", "retrying");
    expect(button).toBeDisabled();
    await act(async () => fail(new Error("offline")));
    expect(button).toHaveAttribute("data-retry", "error");
    expect(button).toBeEnabled();
    fireEvent.click(button);
    expect(button).toHaveAttribute("data-retry", "retrying");
    expect(onRetry).toHaveBeenCalledTimes(2);
    expect(onRetry).toHaveBeenCalledWith("a");
  });
});
