import "@shell/i18n";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { InviteStudentsResult } from "../../data/library/people";
import { BulkInviteDialog } from "./BulkInviteDialog";
import { SelectedPeoplePanel } from "./SelectedPeoplePanel";
import { installObserver, showSentinels, watched } from "./testing/observer";
import { people, person } from "./testing/people";
import { fileOf, HEADER, inviteRows, workbook, type Cells } from "./testing/workbooks";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));
const save = vi.hoisted(() => ({ saveFile: vi.fn() }));
vi.mock("@shell/platform/saveFile", async (actual) => ({
  ...(await actual<typeof import("@shell/platform/saveFile")>()),
  saveFile: save.saveFile,
}));

function open(onInvite = vi.fn(), onStudentsAdded = vi.fn(), onOpenChange = vi.fn()) {
  render(<BulkInviteDialog open onOpenChange={onOpenChange} onInvite={onInvite} onStudentsAdded={onStudentsAdded} />);
  return { onInvite, onStudentsAdded, onOpenChange };
}

async function drop(cells: Cells, type: "xlsx" | "xls" = "xlsx") {
  const file = fileOf(workbook(cells, type), `people.${type}`);
  fireEvent.change(screen.getByLabelText("Upload spreadsheet"), { target: { files: [file] } });
  await waitFor(() => expect(screen.queryByText(/ready|Could not|empty|up to/)).toBeInTheDocument());
}

const answer = (
  results: InviteStudentsResult["results"],
  welcomeEmails: InviteStudentsResult["welcomeEmails"] = { status: "sent" },
) => vi.fn(() => Promise.resolve({ results, welcomeEmails }));

beforeEach(() => {
  toasts.error.mockClear();
  save.saveFile.mockReset();
});

describe("BulkInviteDialog", () => {
  it.each(["xlsx", "xls"] as const)(
    "refuses 16 rows of a .%s, some invalid, with the limit text and no preview",
    async (type) => {
      open();
      await drop([HEADER, ...inviteRows(14), ["", "x", "bad"], ["a", "b", "c"]], type);
      expect(screen.getByRole("alert")).toHaveTextContent("You can invite up to 15 users at a time.");
      expect(screen.queryByRole("table")).not.toBeInTheDocument();
    },
  );

  it.each(["xlsx", "xls"] as const)(
    "previews 15 rows of a .%s with 2 invalid and sends the 13 others",
    async (type) => {
      const { onInvite } = open(answer([]));
      await drop(
        [HEADER, ...inviteRows(13), ["", "King", "x@school.example"], ["Ada", "King", "not-an-address"]],
        type,
      );
      expect(screen.getByText("13 users ready")).toBeInTheDocument();
      // The scrolled preview is reached by Tab and named by its count.
      expect(screen.getByRole("region", { name: "13 users ready" })).toHaveAttribute("tabindex", "0");
      expect(screen.getByText("2 rows skipped")).toBeInTheDocument();
      expect(screen.getByRole("img", { name: "First name missing" })).toBeInTheDocument();
      fireEvent.click(screen.getByRole("button", { name: "Send 13 invites" }));
      await waitFor(() => expect(onInvite).toHaveBeenCalledTimes(1));
      expect(onInvite.mock.calls[0]![0].students).toHaveLength(13);
      expect(onInvite.mock.calls[0]![0].students[0]).toEqual({
        email: "ada1@school.example",
        firstName: "Ada1",
        lastName: "King1",
      });
    },
  );

  it("numbers rows without a gap over a blank row, and shows markup and long cells as text", async () => {
    open();
    const long = "名".repeat(32_767);
    await drop([
      HEADER,
      ["<b>Ada</b>", long, "a@school.example"],
      [null, null, null],
      ["Bo", "Li", "b@school.example"],
    ]);
    const rows = within(screen.getByRole("table")).getAllByRole("row").slice(1);
    expect(rows.map((r) => r.firstElementChild!.textContent)).toEqual(["2", "3"]);
    expect(screen.getByText("<b>Ada</b>")).toBeInTheDocument();
  });

  it.each([
    ["an empty sheet", [HEADER], "The file appears to be empty."],
    ["a renamed text file", null, "Could not read the file. Make sure it's a valid Excel file."],
  ])("shows the read error for %s", async (_, cells, text) => {
    open();
    if (cells) await drop(cells);
    else {
      fireEvent.change(screen.getByLabelText("Upload spreadsheet"), {
        target: { files: [new File(["a,b"], "x.xlsx")] },
      });
      await screen.findByRole("alert");
    }
    expect(screen.getByRole("alert")).toHaveTextContent(text);
  });

  it("all already_in_org: 0 invited, Done, no students handed on", async () => {
    const { onStudentsAdded, onOpenChange } = open(
      answer([
        { email: "ada1@school.example", status: "already_in_org" },
        { email: "ada2@school.example", status: "already_in_org" },
      ]),
    );
    await drop([HEADER, ...inviteRows(2)]);
    fireEvent.click(screen.getByRole("button", { name: "Send 2 invites" }));
    // The heading takes the focus in an effect after the results draw, which
    // a loaded run can reach after the heading is found.
    const heading = await screen.findByRole("heading", { name: "0 users invited successfully" });
    await waitFor(() => expect(heading).toHaveFocus());
    expect(screen.queryByText(/not in the folder yet/)).not.toBeInTheDocument();
    expect(onStudentsAdded).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("partial welcome mails with 1 skipped: singular notice, invited students handed on, Continue", async () => {
    const invited = person(1);
    const { onStudentsAdded } = open(
      answer(
        [
          { email: invited.email, status: "invited", student: invited },
          { email: "x@school.example", status: "error" },
          { email: "y@school.example", status: "unknown" },
        ],
        { status: "partial", skipped: 1 },
      ),
    );
    await drop([HEADER, ...inviteRows(3)]);
    fireEvent.click(screen.getByRole("button", { name: "Send 3 invites" }));
    await screen.findByRole("heading", { name: "1 user invited successfully" });
    expect(screen.getByRole("status")).toHaveTextContent(
      "1 student did not get a welcome email, so they cannot set a password yet. Contact support to get it resent.",
    );
    expect(screen.getByText("1 user is not in the folder yet. Continue to add them.")).toBeInTheDocument();
    expect(["Invited", "Failed", "Unknown outcome"].every((s) => screen.getByText(s))).toBe(true);
    expect(onStudentsAdded).toHaveBeenCalledWith([invited]);
    expect(screen.getByRole("button", { name: "Continue" })).toBeInTheDocument();
  });

  it("ignores close requests while sending; a failed send keeps the preview", async () => {
    let fail!: (e: Error) => void;
    const onInvite = vi.fn(() => new Promise<InviteStudentsResult>((_, reject) => (fail = reject)));
    const { onOpenChange } = open(onInvite);
    await drop([HEADER, ...inviteRows(1)]);
    fireEvent.click(screen.getByRole("button", { name: "Send 1 invite" }));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(onOpenChange).not.toHaveBeenCalled();
    await act(async () => fail(new Error("offline")));
    expect(toasts.error).toHaveBeenCalledWith("Could not send invite. Please try again.");
    expect(screen.getByText("1 user ready")).toBeInTheDocument();
  });

  it.each([
    ["a failed write of the chosen file", true, "Couldn't save there — try Downloads, Documents, or Desktop."],
    ["any other failure", false, "Couldn't download the template. Please try again."],
  ])("template download: %s shows its text", async (_, fileError, text) => {
    const { FileSaveError } = await import("@shell/platform/saveFile");
    save.saveFile.mockRejectedValue(fileError ? new FileSaveError("disk full") : new Error("boom"));
    open();
    fireEvent.click(screen.getByRole("button", { name: "Download template" }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith(text));
    const [blob, name] = save.saveFile.mock.calls[0]!;
    expect(name).toBe("CV_BulkInvite_Template.xlsx");
    expect((blob as Blob).type).toBe("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  });
});

describe("SelectedPeoplePanel", () => {
  const base = { onRemove: vi.fn(), onStudentsAdded: vi.fn(), bulkOpen: false, onBulkOpenChange: vi.fn() };

  it("with no users but more to load shows only the footer; without onLoadMore neither footer nor status", () => {
    const { rerender } = render(<SelectedPeoplePanel {...base} users={[]} hasMore onLoadMore={vi.fn()} />);
    expect(screen.queryByText("Add users to see them here.")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Load more" })).toBeInTheDocument();
    rerender(<SelectedPeoplePanel {...base} users={[]} hasMore />);
    expect(screen.queryByRole("button", { name: "Load more" })).not.toBeInTheDocument();
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("titles the total and tells how many are loaded; the collaborator host has its texts and no bulk upload", () => {
    const { rerender } = render(
      <SelectedPeoplePanel
        {...base}
        users={people(1, 50)}
        totalCount={120}
        hasMore
        onLoadMore={vi.fn()}
        onInvite={vi.fn()}
      />,
    );
    expect(screen.getByRole("complementary", { name: "120 selected users" })).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Showing 50 of 120");
    expect(screen.getByRole("button", { name: "Bulk upload" })).toBeInTheDocument();
    rerender(<SelectedPeoplePanel {...base} users={[]} noun="collaborator" />);
    expect(screen.getByRole("complementary", { name: "0 selected collaborators" })).toBeInTheDocument();
    expect(screen.getByText("Add collaborators to see them here.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Bulk upload" })).not.toBeInTheDocument();
  });

  it("a marker still in view after a page arrived asks for the next page", () => {
    installObserver();
    const onLoadMore = vi.fn();
    const { rerender } = render(<SelectedPeoplePanel {...base} users={people(1, 2)} hasMore onLoadMore={onLoadMore} />);
    showSentinels();
    expect(onLoadMore).toHaveBeenCalledTimes(1);
    rerender(<SelectedPeoplePanel {...base} users={people(1, 2)} hasMore isLoadingMore onLoadMore={onLoadMore} />);
    expect(watched()).toHaveLength(0);
    rerender(<SelectedPeoplePanel {...base} users={people(1, 4)} hasMore onLoadMore={onLoadMore} />);
    showSentinels();
    expect(onLoadMore).toHaveBeenCalledTimes(2);
    rerender(
      <SelectedPeoplePanel {...base} users={people(1, 4)} hasMore autoLoadMore={false} onLoadMore={onLoadMore} />,
    );
    expect(watched()).toHaveLength(0);
  });

  it("moves the focus to the list when the pressed Load more goes away, and names people as text", () => {
    const onRemove = vi.fn();
    const users = [person(1, { firstName: "<img src=x>" })];
    const { rerender } = render(
      <SelectedPeoplePanel {...base} onRemove={onRemove} users={users} hasMore onLoadMore={vi.fn()} />,
    );
    const button = screen.getByRole("button", { name: "Load more" });
    button.focus();
    fireEvent.click(button);
    rerender(<SelectedPeoplePanel {...base} onRemove={onRemove} users={users} hasMore={false} onLoadMore={vi.fn()} />);
    expect(document.activeElement).toHaveAttribute("tabindex", "-1");
    fireEvent.click(screen.getByRole("button", { name: "Remove <img src=x> Last1" }));
    expect(onRemove).toHaveBeenCalledWith(users[0]!.userId);
  });
});
