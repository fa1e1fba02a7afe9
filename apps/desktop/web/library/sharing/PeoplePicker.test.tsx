import "@shell/i18n";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FormDialog } from "@shell/feedback/FormDialog";
import type { InviteStudentsResult, StudentPage } from "../../data/library/people";
import { PeoplePicker, type PeopleSearchRequest } from "./PeoplePicker";
import { InviteUserDialog } from "./InviteUserDialog";
import type { AccessEntry } from "./pendingGrants";
import { installObserver, showNewestSentinelLate, showSentinels, watched } from "./testing/observer";
import { deferred, people, person } from "./testing/people";
import { fakeLayout } from "@shell/test/layout";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));

/** A search whose requests the test answers one by one, with a log of what was asked. */
function scriptedSearch() {
  const calls: { request: PeopleSearchRequest; answer: ReturnType<typeof deferred<StudentPage>> }[] = [];
  let inFlight = 0;
  let maxInFlight = 0;
  const onSearch = vi.fn((request: PeopleSearchRequest) => {
    const answer = deferred<StudentPage>();
    calls.push({ request, answer });
    inFlight++;
    maxInFlight = Math.max(maxInFlight, inFlight);
    const done = () => void inFlight--;
    request.signal.addEventListener("abort", done);
    answer.promise.then(
      () => !request.signal.aborted && done(),
      () => !request.signal.aborted && done(),
    );
    return answer.promise;
  });
  return { onSearch, calls, maxInFlight: () => maxInFlight };
}

function Host({
  onSearch,
  initial = [],
  onSubmit = vi.fn(),
  onOpenChange = vi.fn(),
  invite,
}: {
  onSearch: (r: PeopleSearchRequest) => Promise<StudentPage>;
  initial?: AccessEntry[];
  onSubmit?: () => void;
  onOpenChange?: (open: boolean) => void;
  invite?: (r: unknown) => Promise<InviteStudentsResult>;
}) {
  const [pending, setPending] = useState<AccessEntry[]>(initial);
  return (
    <FormDialog
      open
      onOpenChange={onOpenChange}
      title="Host"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <PeoplePicker
        pendingGrants={pending}
        onPendingGrantsChange={setPending}
        onSearch={onSearch}
        onInviteStudents={invite}
      />
      <output data-testid="pending">{pending.map((e) => e.userId.slice(-2)).join(",")}</output>
    </FormDialog>
  );
}

const field = () => screen.getByRole("combobox");
const settle = async () => {
  await act(async () => {});
};

beforeEach(() => {
  vi.useFakeTimers();
  installObserver();
  toasts.error.mockClear();
});
afterEach(() => vi.useRealTimers());

describe("PeoplePicker search", () => {
  it("searches once at first, then once per pause in typing, 250 ms after the last key", async () => {
    const s = scriptedSearch();
    render(<Host onSearch={s.onSearch} />);
    expect(s.onSearch).toHaveBeenCalledTimes(1);
    expect(s.calls[0]!.request.query).toBe("");
    for (const text of ["a", "ad", "ada", "ada "]) {
      fireEvent.change(field(), { target: { value: text } });
      act(() => vi.advanceTimersByTime(100));
    }
    expect(s.onSearch).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(150));
    expect(s.onSearch).toHaveBeenCalledTimes(2);
    // Sent exactly as typed, with the trailing space.
    expect(s.calls[1]!.request.query).toBe("ada ");
    expect(s.calls[0]!.request.signal.aborted).toBe(true);
    expect(s.maxInFlight()).toBe(1);
  });

  it("keeps one request in flight, asks for no next page during a first page, and drops an aborted answer", async () => {
    const s = scriptedSearch();
    render(<Host onSearch={s.onSearch} />);
    fireEvent.click(field());
    s.calls[0]!.answer.resolve({ students: people(1, 3), nextCursor: "c1" });
    await settle();
    expect(watched()).toHaveLength(1);
    fireEvent.change(field(), { target: { value: "x" } });
    act(() => vi.advanceTimersByTime(250));
    expect(s.onSearch).toHaveBeenCalledTimes(2);
    // The first page of "x" runs: the sentinel is not watched and a view of it asks nothing.
    expect(watched()).toHaveLength(0);
    showSentinels();
    expect(s.onSearch).toHaveBeenCalledTimes(2);
    s.calls[1]!.answer.resolve({ students: people(10, 2), nextCursor: "c2" });
    await settle();
    showSentinels();
    expect(s.onSearch).toHaveBeenCalledTimes(3);
    expect(s.calls[2]!.request).toMatchObject({ query: "x", cursor: "c2" });
    // A newer first page aborts the next page; its late answer changes nothing.
    fireEvent.change(field(), { target: { value: "xy" } });
    act(() => vi.advanceTimersByTime(250));
    expect(s.calls[2]!.request.signal.aborted).toBe(true);
    s.calls[2]!.answer.resolve({ students: [person(99)], nextCursor: null });
    s.calls[3]!.answer.resolve({ students: [person(20)], nextCursor: null });
    await settle();
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["First20 Last20 person20@school.example"]);
    expect(s.maxInFlight()).toBe(1);
  });

  it("a view reported late, after a newer first page started, asks for nothing", async () => {
    const s = scriptedSearch();
    render(<Host onSearch={s.onSearch} />);
    fireEvent.click(field());
    s.calls[0]!.answer.resolve({ students: people(1, 3), nextCursor: "c1" });
    await settle();
    fireEvent.change(field(), { target: { value: "x" } });
    act(() => vi.advanceTimersByTime(250));
    // The watch made in the same update as the new search reports before it closes.
    showNewestSentinelLate();
    expect(s.onSearch).toHaveBeenCalledTimes(2);
    expect(s.calls[1]!.request.signal.aborted).toBe(false);
    s.calls[1]!.answer.resolve({ students: [person(20)], nextCursor: null });
    await settle();
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["First20 Last20 person20@school.example"]);
  });

  it("empties the list when a first page fails and keeps it when a next page fails", async () => {
    const s = scriptedSearch();
    render(<Host onSearch={s.onSearch} />);
    fireEvent.click(field());
    s.calls[0]!.answer.resolve({ students: people(1, 2), nextCursor: "c1" });
    await settle();
    showSentinels();
    s.calls[1]!.answer.reject(new Error("down"));
    await settle();
    expect(screen.getAllByRole("option")).toHaveLength(2);
    expect(toasts.error).toHaveBeenLastCalledWith("Could not update sharing. Please try again.");
    // The sentinel is still there and asks for the same page again.
    showSentinels();
    expect(s.calls[2]!.request.cursor).toBe("c1");
    s.calls[2]!.answer.resolve({ students: [], nextCursor: null });
    await settle();
    fireEvent.change(field(), { target: { value: "b" } });
    act(() => vi.advanceTimersByTime(250));
    s.calls[3]!.answer.reject(new Error("down"));
    await settle();
    expect(screen.queryAllByRole("option")).toHaveLength(0);
    expect(screen.getByText('No users found for "b"')).toBeInTheDocument();
  });

  it("Escape with the list open closes only the list; with it closed the dialog gets it", async () => {
    const s = scriptedSearch();
    const onOpenChange = vi.fn();
    render(<Host onSearch={s.onSearch} onOpenChange={onOpenChange} />);
    fireEvent.click(field());
    expect(field()).toHaveAttribute("aria-expanded", "true");
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(field()).toHaveAttribute("aria-expanded", "false");
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("keyboard: ArrowDown on no candidates stays at none and Enter submits the form; Enter on a candidate chooses it", async () => {
    const s = scriptedSearch();
    const onSubmit = vi.fn();
    render(<Host onSearch={s.onSearch} onSubmit={onSubmit} />);
    s.calls[0]!.answer.resolve({ students: [], nextCursor: null });
    await settle();
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    expect(field()).not.toHaveAttribute("aria-activedescendant");
    fireEvent.submit(field().closest("form")!);
    expect(onSubmit).toHaveBeenCalledTimes(1);

    fireEvent.change(field(), { target: { value: "f" } });
    act(() => vi.advanceTimersByTime(250));
    s.calls[1]!.answer.resolve({ students: people(1, 2), nextCursor: null });
    await settle();
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.keyDown(field(), { key: "ArrowUp" });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(screen.getByTestId("pending")).toHaveTextContent("01");
    // The index keeps its number and now points at the next candidate.
    expect(field().getAttribute("aria-activedescendant")).toMatch(/option-0$/);
    expect(screen.getByRole("option", { name: /^Select First2 Last2,/ })).toHaveClass("bg-accent");
  });

  it.each([
    ["   ", [], "No users in your organization yet."],
    ["", [person(1)], "No more users in your organization to select."],
    ["  ", [person(1)], "No more users in your organization to select."],
    ["  <b>x</b> ", [person(1)], 'No users found for "<b>x</b>"'],
  ])("text %j with results %j shows the trimmed-text row", async (text, students, row) => {
    const s = scriptedSearch();
    render(<Host onSearch={s.onSearch} initial={[{ userId: person(1).userId }]} invite={vi.fn()} />);
    fireEvent.click(field());
    fireEvent.change(field(), { target: { value: text } });
    act(() => vi.advanceTimersByTime(250));
    s.calls.at(-1)!.answer.resolve({ students, nextCursor: null });
    await settle();
    expect(screen.getByText(row)).toBeInTheDocument();
    expect(!!screen.queryByRole("button", { name: "Add" })).toBe(row.startsWith("No users found"));
    // A listbox holds options only: the note and its button sit beside it.
    const listbox = screen.getByRole("listbox");
    expect(within(listbox).queryByText(row)).not.toBeInTheDocument();
    expect(within(listbox).queryAllByRole("button")).toHaveLength(0);
  });

  it("a long result list draws the options near the view; the keyboard walks to a far one and it is drawn", async () => {
    fakeLayout({ box: 256, row: 52 });
    const s = scriptedSearch();
    render(<Host onSearch={s.onSearch} />);
    fireEvent.click(field());
    s.calls[0]!.answer.resolve({ students: people(1, 130), nextCursor: null });
    await settle();
    const options = () => screen.getAllByRole("option");
    expect(options().length).toBeLessThan(40);
    expect(screen.queryByRole("option", { name: /^Select First60 Last60,/ })).not.toBeInTheDocument();
    expect(options()[0]).toHaveAttribute("aria-setsize", "130");
    for (let i = 0; i < 60; i++) fireEvent.keyDown(field(), { key: "ArrowDown" });
    // The window follows on the next frames.
    act(() => vi.advanceTimersByTime(200));
    await settle();
    const active = field().getAttribute("aria-activedescendant")!;
    expect(active).toMatch(/option-59$/);
    expect(document.getElementById(active)).toHaveAccessibleName("Select First60 Last60, person60@school.example");
    expect(document.getElementById(active)).toHaveAttribute("aria-posinset", "60");
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(screen.getByTestId("pending")).toHaveTextContent("60");
  });
});

describe("InviteUserDialog", () => {
  it.each([
    ["", ["", "", ""]],
    ["  ada@school.example ", ["", "", "ada@school.example"]],
    ["Ada", ["Ada", "", ""]],
    ["Ada   Lovelace", ["Ada", "Lovelace", ""]],
    ["Ada King Lovelace", ["", "", ""]],
  ])("fills %j as first name, last name and e-mail %j", (query, values) => {
    render(
      <InviteUserDialog
        open
        onOpenChange={vi.fn()}
        initialQuery={query}
        onInvite={vi.fn()}
        onInvited={vi.fn()}
        onAlreadyInOrg={vi.fn()}
      />,
    );
    expect(
      ["First name", "Last name", "Email address"].map((l) => (screen.getByLabelText(l) as HTMLInputElement).value),
    ).toEqual(values);
  });

  const invited = person(7, { firstName: "<i>Ada</i>" });
  it.each([
    [{ results: [{ email: invited.email, status: "invited", student: invited }] }, "invited"],
    [{ results: [{ email: invited.email, status: "already_in_org" }] }, "already"],
    [{ results: [{ email: invited.email, status: "error" }] }, "inline"],
    [{ results: [{ email: invited.email, status: "unknown" }] }, "inline"],
    [{ results: [] }, "inline"],
    [new Error("offline"), "inline"],
  ])("answer %j ends as %s, and the enclosing form is not submitted", async (answer, outcome) => {
    const onInvite = vi.fn(() =>
      answer instanceof Error
        ? Promise.reject(answer)
        : Promise.resolve({ welcomeEmails: { status: "sent" }, ...answer } as InviteStudentsResult),
    );
    const onInvited = vi.fn();
    const onAlreadyInOrg = vi.fn();
    const onOpenChange = vi.fn();
    const outer = vi.fn();
    render(
      <form onSubmit={outer}>
        <InviteUserDialog
          open
          onOpenChange={onOpenChange}
          initialQuery=" Ada  Lovelace "
          onInvite={onInvite}
          onInvited={onInvited}
          onAlreadyInOrg={onAlreadyInOrg}
        />
      </form>,
    );
    fireEvent.change(screen.getByLabelText("Email address"), { target: { value: " Ada@School.Example " } });
    fireEvent.click(screen.getByRole("button", { name: "Send invite" }));
    await settle();
    expect(onInvite).toHaveBeenCalledWith({
      students: [{ email: "ada@school.example", firstName: "Ada", lastName: "Lovelace" }],
    });
    expect(outer).not.toHaveBeenCalled();
    expect(onInvited).toHaveBeenCalledTimes(outcome === "invited" ? 1 : 0);
    expect(onAlreadyInOrg).toHaveBeenCalledTimes(outcome === "already" ? 1 : 0);
    if (outcome === "invited") expect(toasts.success).toHaveBeenCalledWith("Invite sent to <i>Ada</i> Last7");
    if (outcome === "already")
      expect(toasts.info).toHaveBeenCalledWith(
        "This email already has an account — use the search to add them to this folder.",
      );
    if (outcome === "inline") {
      expect(within(screen.getByRole("dialog")).getByRole("alert")).toHaveTextContent(
        "Could not send invite. Please try again.",
      );
      expect(onOpenChange).not.toHaveBeenCalled();
    } else expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
