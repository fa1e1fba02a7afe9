import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { NoteTakerSession } from "../../data/sessions/types";
import { AssignedSessionsView } from "./AssignedSessionsView";
import { orderStatusBadge, sortAssignedSessions, turnaroundKey } from "./noteTakerModel";

const session = (id: string, over: Partial<NoteTakerSession> = {}): NoteTakerSession => ({
  id,
  title: `Session ${id}`,
  orderId: `order-${id}`,
  orderStatus: "task-in-progress",
  orderOptions: { turnaroundTime: 48 },
  uploads: [],
  ...over,
});
const many = (n: number) => Array.from({ length: n }, (_, i) => session(String(i + 1).padStart(2, "0")));

const rowNames = () =>
  screen
    .getAllByRole("row")
    .map((r) => r.getAttribute("aria-label"))
    .filter(Boolean);
const renderView = (sessions: NoteTakerSession[], loading = false) => {
  const onOpenSession = vi.fn();
  const view = render(<AssignedSessionsView sessions={sessions} loading={loading} onOpenSession={onOpenSession} />);
  return { onOpenSession, ...view };
};
const search = (text: string) =>
  fireEvent.change(screen.getByRole("searchbox", { name: "Search assigned sessions" }), { target: { value: text } });

describe("orderStatusBadge and the turnaround", () => {
  it.each([
    ["pending-task-creation", { labelKey: "noteStatus.pending", colour: "warning" }],
    ["pending-completion", { labelKey: "noteStatus.pending", colour: "warning" }],
    ["task-in-progress", { labelKey: "noteStatus.inProgress", colour: "info" }],
    ["in-review", { labelKey: "noteStatus.inReview", colour: "accent" }],
    ["completed", { labelKey: "noteStatus.done", colour: "success" }],
    ["order-cancelled", { labelKey: "noteStatus.error", colour: "error" }],
    ["pending-payment", { text: "pending-payment", colour: "muted" }],
  ] as const)("%s", (status, badge) => {
    expect(orderStatusBadge(status)).toEqual(badge);
  });

  it.each([
    [12, "noteTaker.turnaround24"],
    [24, "noteTaker.turnaround24"],
    [36, "noteTaker.turnaround48"],
    [null, "noteTaker.turnaround48"],
  ])("turnaround %s", (hours, key) => {
    expect(turnaroundKey(hours)).toBe(key);
  });

  it("sorts by the service's status text and by turnaround as a number, stably", () => {
    const list = [
      session("1", { orderStatus: "task-in-progress", orderOptions: { turnaroundTime: 48 } }),
      session("2", { orderStatus: "completed", orderOptions: { turnaroundTime: 24 } }),
      session("3", { orderStatus: "in-review", orderOptions: { turnaroundTime: 48 } }),
    ];
    const ids = (key: string, direction: "asc" | "desc") =>
      sortAssignedSessions(list, { key, direction }).map((s) => s.id);
    expect(ids("status", "asc")).toEqual(["2", "3", "1"]);
    expect(ids("turnaround", "asc")).toEqual(["2", "1", "3"]);
    expect(ids("turnaround", "desc")).toEqual(["1", "3", "2"]);
  });
});

describe("the assigned sessions view", () => {
  it("shows badge, turnaround and duration; the accessible name carries the duration when there is one", () => {
    const { onOpenSession } = renderView([
      session("a", {
        title: "With media",
        orderStatus: "in-review",
        orderOptions: { turnaroundTime: 12 },
        uploads: [
          { mimeType: "application/pdf", duration: 5000 },
          { mimeType: "video/mp4", duration: 3_725_000 },
        ],
      }),
      session("b", {
        title: "No duration",
        orderStatus: "pending-payment",
        orderOptions: { turnaroundTime: 36 },
        uploads: [{ mimeType: "audio/webm", duration: 0 }],
      }),
    ]);
    const a = screen.getByRole("row", { name: "With media, 01:02:05" });
    expect(within(a).getByText("In Review")).toBeInTheDocument();
    expect(within(a).getByText("24h")).toBeInTheDocument();
    expect(within(a).getByRole("img", { name: "Video" })).toBeInTheDocument();
    const b = screen.getByRole("row", { name: "No duration" });
    expect(within(b).getByText("pending-payment")).toHaveAttribute("data-colour", "muted");
    expect(within(b).getByText("48h")).toBeInTheDocument();
    fireEvent.keyDown(b, { key: "Enter" });
    expect(onOpenSession).toHaveBeenCalledWith("b");
  });

  it.each([
    ["a title, whatever the case", "ALGEBRA", ["Algebra basics"]],
    ["an order id", "ord-77", ["Physics"]],
    ["spaces alone show all", "   ", ["Algebra basics", "Physics"]],
    ["a leading space matters", " alg", []],
  ])("search by %s", (_name, query, expected) => {
    renderView([session("1", { title: "Algebra basics" }), session("2", { title: "Physics", orderId: "ORD-77" })]);
    search(query);
    if (expected.length) expect(rowNames()).toEqual(expected);
    else {
      expect(screen.getByText("No results found.")).toBeInTheDocument();
      expect(screen.getByText(`Nothing matched '${query}'.`)).toBeInTheDocument();
    }
  });

  it("45 sessions at 20 a page: 3 pages, 5 on the last; page resets on query and size, not on sort", () => {
    renderView(many(45));
    expect(screen.getByText("45 total")).toBeInTheDocument();
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
    const next = screen.getByRole("button", { name: "Next page" });
    fireEvent.click(next);
    fireEvent.click(next);
    expect(screen.getByText("Page 3 of 3")).toBeInTheDocument();
    expect(next).toBeDisabled();
    expect(rowNames()).toHaveLength(5);
    fireEvent.click(screen.getByRole("button", { name: "Sort by Session" }));
    expect(screen.getByText("Page 3 of 3")).toBeInTheDocument();
    expect(rowNames()).toEqual(["Session 41", "Session 42", "Session 43", "Session 44", "Session 45"]);
    search("Session");
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
    fireEvent.click(next);
    const size = screen.getByRole("combobox", { name: "Sessions per page" });
    expect([...size.querySelectorAll("option")].map((o) => o.value)).toEqual(["10", "20", "50"]);
    fireEvent.change(size, { target: { value: "50" } });
    expect(rowNames()).toHaveLength(45);
    expect(screen.queryByRole("button", { name: "Next page" })).toBeNull();
  });

  it("five placeholders while loading and no footer; no sessions at all collapses the section once", () => {
    const onOpenSession = vi.fn();
    const { rerender } = renderView([], true);
    expect(document.querySelectorAll("[data-placeholder]")).toHaveLength(5);
    expect(screen.queryByText(/total/)).toBeNull();
    rerender(<AssignedSessionsView sessions={[]} loading={false} onOpenSession={onOpenSession} />);
    const head = screen.getByRole("button", { name: "My Sessions" });
    expect(head).toHaveAttribute("aria-expanded", "false");
    fireEvent.click(head);
    expect(screen.getByText("No assigned sessions")).toBeInTheDocument();
    expect(screen.queryByText(/total/)).toBeNull();
    rerender(<AssignedSessionsView sessions={[]} loading={false} onOpenSession={onOpenSession} />);
    expect(head).toHaveAttribute("aria-expanded", "true");
  });

  it("shows the live section only with its open action", () => {
    const { rerender } = renderView([session("1")]);
    expect(screen.queryByRole("group", { name: "My live sessions" })).toBeNull();
    rerender(
      <AssignedSessionsView
        sessions={[session("1")]}
        loading={false}
        onOpenSession={vi.fn()}
        onOpenLiveSession={vi.fn()}
      />,
    );
    expect(screen.getByRole("group", { name: "My live sessions" })).toBeInTheDocument();
  });
});
