import "@shell/i18n";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GrantResult } from "../../data/library/people";
import { installObserver } from "../sharing/testing/observer";
import { person } from "../sharing/testing/people";
import { CreateFolderDialog, type CreateFolderDialogProps } from "./CreateFolderDialog";
import { createFolderWithAccess } from "./createFolderWithAccess";
import { MoveToFolderDialog } from "./MoveToFolderDialog";
import { RenameDialog } from "./RenameDialog";
import { useFolderStore } from "../../data/sessions/folderStore";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));
const order = vi.hoisted(() => [] as string[]);

beforeEach(() => {
  installObserver();
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
  order.length = 0;
  toasts.success.mockReset().mockImplementation((m: string) => void order.push(m));
  toasts.error.mockReset().mockImplementation((m: string) => void order.push(m));
});
afterEach(() => {
  vi.useRealTimers();
  useFolderStore.setState(useFolderStore.getInitialState());
});

const nameField = () => screen.getByLabelText(/Folder name/);
const search = vi.fn(async () => ({ students: [person(1), person(2)], nextCursor: null }));

function create(extra: Partial<CreateFolderDialogProps> = {}) {
  const props: CreateFolderDialogProps = {
    open: true,
    onOpenChange: vi.fn(),
    onConfirm: vi.fn(async () => {}),
    isInstructor: true,
    onSearch: search,
    ...extra,
  };
  const view = render(<CreateFolderDialog {...props} />);
  return { props, ...view };
}

async function pickTwo() {
  fireEvent.click(screen.getByRole("combobox"));
  fireEvent.click(await screen.findByRole("option", { name: /^Select First1 Last1,/ }));
  fireEvent.click(screen.getByRole("option", { name: /^Select First2 Last2,/ }));
}

describe("CreateFolderDialog", () => {
  it("holds at most 50 UTF-16 units: a longer paste is not taken; an emoji counts two", () => {
    create();
    fireEvent.change(nameField(), { target: { value: "a".repeat(49) } });
    fireEvent.change(nameField(), { target: { value: "a".repeat(60) } });
    expect(nameField()).toHaveValue("a".repeat(49));
    fireEvent.change(nameField(), { target: { value: `${"a".repeat(49)}😀` } });
    expect(nameField()).toHaveValue("a".repeat(49));
    fireEvent.change(nameField(), { target: { value: `${"a".repeat(48)}😀` } });
    expect(screen.getByText("50/50")).toBeInTheDocument();
  });

  it("keeps Create disabled for spaces and sends the name trimmed", async () => {
    const { props } = create({ isInstructor: false });
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Create" })).toHaveAttribute("aria-disabled", "true");
    fireEvent.change(nameField(), { target: { value: "  Biology  " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(props.onOpenChange).toHaveBeenCalledWith(false));
    expect(props.onConfirm).toHaveBeenCalledWith("Biology", false, []);
    expect(order).toEqual(["Folder created"]);
  });

  it("a switch turned off within 320 ms never widens the dialog nor shows the panel", () => {
    vi.useFakeTimers();
    create();
    const dialog = screen.getByTestId("create-folder-dialog");
    fireEvent.click(screen.getByRole("switch"));
    expect(screen.getByTestId("folder-share-section")).toHaveAttribute("data-step", "1");
    act(() => vi.advanceTimersByTime(300));
    fireEvent.click(screen.getByRole("switch"));
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByTestId("folder-share-section")).toHaveAttribute("data-step", "0");
    expect(dialog.className).not.toContain("72rem");
    fireEvent.click(screen.getByRole("switch"));
    act(() => vi.advanceTimersByTime(320));
    expect(dialog.className).toContain("72rem");
    expect(screen.getByRole("complementary").firstElementChild!.className).toContain("opacity-0");
    act(() => vi.advanceTimersByTime(360));
    expect(screen.getByRole("complementary").firstElementChild!.className).toContain("opacity-100");
  });

  it("asks before switching off with users, and before closing with users; cancelling keeps everything", async () => {
    const { props } = create();
    fireEvent.click(screen.getByRole("switch"));
    await pickTwo();
    expect(screen.getByRole("complementary", { name: "2 selected users" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("switch"));
    expect(await screen.findByRole("dialog", { name: "Stop sharing this folder?" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Stop sharing this folder?" })).toBeNull());
    expect(screen.getByRole("switch")).toBeChecked();
    expect(screen.getByRole("complementary", { name: "2 selected users" })).toBeInTheDocument();

    fireEvent.click(screen.getAllByRole("button", { name: "Cancel" })[0]!);
    expect(await screen.findByRole("dialog", { name: "Close without saving?" })).toBeInTheDocument();
    expect(props.onOpenChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close without saving" }));
    expect(props.onOpenChange).toHaveBeenCalledWith(false);

    fireEvent.click(screen.getByRole("switch"));
    await pickTwo();
    fireEvent.click(screen.getByRole("switch"));
    fireEvent.click(await screen.findByRole("button", { name: "Stop sharing" }));
    expect(screen.getByRole("switch")).not.toBeChecked();
  });

  it("Enter in the invite dialog's fields never creates the folder, whether the invite can be sent or not", async () => {
    const onInviteStudents = vi.fn(async () => ({ results: [], welcomeEmails: { status: "sent" as const } }));
    const { props } = create({ onSearch: vi.fn(async () => ({ students: [], nextCursor: null })), onInviteStudents });
    fireEvent.change(nameField(), { target: { value: "Mechanics" } });
    fireEvent.click(screen.getByRole("switch"));
    const picker = screen.getByRole("combobox");
    fireEvent.click(picker);
    fireEvent.change(picker, { target: { value: "Nobody Known" } });
    fireEvent.click(await screen.findByRole("button", { name: "Add" }));
    const invite = await screen.findByRole("dialog", { name: "Invite a user" });
    const firstName = within(invite).getByLabelText("First name");
    fireEvent.change(firstName, { target: { value: "" } });
    // Enter in a field submits its own form, as the browser does.
    fireEvent.submit(firstName.closest("form")!);
    fireEvent.change(firstName, { target: { value: "Ada" } });
    fireEvent.change(within(invite).getByLabelText("Email address"), { target: { value: "ada@example.test" } });
    fireEvent.submit(firstName.closest("form")!);
    await waitFor(() => expect(onInviteStudents).toHaveBeenCalledTimes(1));
    expect(props.onConfirm).not.toHaveBeenCalled();
  });

  it("keeps its state when the host closes it, and keeps input when the create fails", async () => {
    const onConfirm = vi.fn().mockRejectedValueOnce(new Error("down"));
    const { props, rerender } = create({ onConfirm });
    fireEvent.change(nameField(), { target: { value: "Biology" } });
    rerender(<CreateFolderDialog {...props} open={false} />);
    rerender(<CreateFolderDialog {...props} open />);
    expect(nameField()).toHaveValue("Biology");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Could not create folder. Please try again.");
    expect(order).toEqual(["Could not create folder."]);
    expect(nameField()).toHaveValue("Biology");
  });
});

describe("createFolderWithAccess", () => {
  const created = { localId: "l-1", remoteId: "f-1" };
  it.each([
    [["granted", "not_found"], ["Some users could not be added. Check they are in your organization."]],
    [["error", "granted"], ["Some users could not be added due to a server error. Please try again."]],
    [["error", "org_mismatch"], ["Could not update sharing. Please try again."]],
    [["already_shared", "unknown"], []],
    ["reject", ["Folder created, but could not grant user access."]],
  ])("grant answer %j gives %j, then the dialog's Folder created", async (results, toastsBefore) => {
    useFolderStore.setState({ createFolder: vi.fn(async () => created) } as never);
    const grant = vi.fn(async (_id: string, grants: { userId: string }[]) => {
      if (results === "reject") throw new Error("down");
      return { results: grants.map((g, i) => ({ userId: g.userId, result: results[i] as GrantResult })) };
    });
    create({ onConfirm: (title, shared, pending) => createFolderWithAccess(title, shared, pending, grant) });
    fireEvent.change(nameField(), { target: { value: "Biology" } });
    fireEvent.click(screen.getByRole("switch"));
    await pickTwo();
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(order.at(-1)).toBe("Folder created"));
    expect(order).toEqual([...toastsBefore, "Folder created"]);
    expect(grant).toHaveBeenCalledWith("f-1", [{ userId: person(1).userId }, { userId: person(2).userId }], "viewer");
  });
});

describe("RenameDialog and MoveToFolderDialog", () => {
  it.each([
    ["Biology", "Biology", null],
    ["Biology", "  Biology ", null],
    [" Biology ", " Biology ", "Biology"],
    ["Biology", "Chemistry", "Chemistry"],
  ])("current %j submitted as %j sends %j", async (current, typed, sent) => {
    const onConfirm = vi.fn(async () => {});
    const onOpenChange = vi.fn();
    render(
      <RenameDialog open onOpenChange={onOpenChange} currentName={current} itemType="folder" onConfirm={onConfirm} />,
    );
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(onConfirm.mock.calls).toEqual(sent === null ? [] : [[sent]]);
    expect(order).toEqual(sent === null ? [] : ["Folder renamed"]);
  });

  it.each([
    [0, "Move 0 sessions to a folder."],
    [1, "Move 1 session to a folder."],
    [3, "Move 3 sessions to a folder."],
  ])("describes %i sessions", (count, text) => {
    render(
      <MoveToFolderDialog
        open
        onOpenChange={vi.fn()}
        folders={[]}
        sessionCount={count}
        onConfirm={vi.fn()}
        onCreateFolder={vi.fn()}
      />,
    );
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("without folders offers only Create folder, which closes before the host opens the create dialog", () => {
    const calls: string[] = [];
    render(
      <MoveToFolderDialog
        open
        onOpenChange={(o) => calls.push(`open ${o}`)}
        folders={[]}
        sessionCount={2}
        onConfirm={vi.fn()}
        onCreateFolder={() => calls.push("create")}
      />,
    );
    expect(screen.getByText("No folders yet.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Move" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Create folder" }));
    expect(calls).toEqual(["open false", "create"]);
  });

  it("moves to the chosen folder; a failure keeps the dialog open with its error", async () => {
    const onConfirm = vi.fn().mockRejectedValueOnce(new Error("down")).mockResolvedValueOnce(undefined);
    const onOpenChange = vi.fn();
    const folders = [
      { localId: "a", title: "Art" },
      { localId: "b", title: "<b>Bio</b>" },
    ];
    render(
      <MoveToFolderDialog
        open
        onOpenChange={onOpenChange}
        folders={folders}
        sessionCount={2}
        onConfirm={onConfirm}
        onCreateFolder={vi.fn()}
      />,
    );
    expect(screen.getByRole("button", { name: "Move" })).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Destination folder"), { target: { value: "b" } });
    fireEvent.click(screen.getByRole("button", { name: "Move" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to move sessions. Please try again.");
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Move" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(onConfirm).toHaveBeenLastCalledWith("b");
    expect(order).toEqual(["Failed to move sessions.", "Sessions moved to folder"]);
  });
});
