import "@shell/i18n";
import { createEvent, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import type { LocalFolder } from "../../data/library/folders";
import { fixtureFolder, fixtureSession, fixtureUpload, SIX_AUTHORS } from "./fixtures/items";
import { FolderCard, FolderRow, folderRights, OwnerAvatars, type FolderRowProps } from "./folderItems";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { SessionActionsMenu, SessionCard, SessionRow, type SessionActions } from "./sessionItems";
import {
  mediaTypeOf,
  noteStatusesBySession,
  pickMediaUpload,
  sessionDuration,
  uploadDuration,
} from "../../data/sessions/sessionMedia";

const inTable = (row: ReactNode) => (
  <table>
    <tbody>{row}</tbody>
  </table>
);

function folderProps(folder: LocalFolder, extra: Partial<FolderRowProps> = {}): FolderRowProps {
  return {
    folder,
    sessionCount: 3,
    selected: false,
    onSelectChange: vi.fn(),
    onDrop: vi.fn(),
    onClick: vi.fn(),
    onOpen: vi.fn(),
    onArchive: vi.fn(),
    onRename: vi.fn(),
    ...extra,
  };
}

async function menuEntries(title: string): Promise<string[]> {
  await userEvent.click(screen.getByRole("button", { name: `More options for '${title}'` }));
  const dialog = await screen.findByRole("dialog", { name: `More options for '${title}'` });
  return within(dialog)
    .getAllByRole("button")
    .map((b) => (b.className.includes("md:hidden") ? `${b.textContent} (narrow)` : (b.textContent ?? "")));
}

describe("folder rights and owner chips", () => {
  it.each([
    ["owner", { canRecord: true, canManage: true }],
    ["author", { canRecord: true, canManage: false }],
    ["viewer", { canRecord: false, canManage: false }],
    [null, { canRecord: false, canManage: false }],
  ] as const)("%s", (role, rights) => {
    expect(folderRights({ myAccessRole: role })).toEqual(rights);
  });

  it("six authors give five chips and a + named by the sixth; five give no +", () => {
    const { rerender } = render(<OwnerAvatars names={SIX_AUTHORS} />);
    const group = screen.getByRole("group", { name: SIX_AUTHORS.join(", ") });
    expect(within(group).getAllByRole("button")).toHaveLength(6);
    expect(within(group).getByRole("button", { name: "Donald Knuth" })).toHaveTextContent("+");
    // The initials are drawn from an attribute, so the name is the only text.
    expect(
      within(group).getByRole("button", { name: "Ada Lovelace" }).querySelector("[data-initials]"),
    ).toHaveAttribute("data-initials", "AL");
    rerender(<OwnerAvatars names={SIX_AUTHORS.slice(0, 5)} />);
    expect(screen.getAllByRole("button")).toHaveLength(5);
    expect(screen.queryByText("+")).toBeNull();
  });

  it("a shared row without authors or sharer shows the current user; its card shows no owners; no count reads 0 people", () => {
    const folder = fixtureFolder("s", { remoteIsShared: true });
    render(inTable(<FolderRow {...folderProps(folder)} currentUserName="Robin Teacher" />));
    expect(screen.getByRole("group", { name: "Robin Teacher" })).toBeInTheDocument();
    expect(screen.getByText("0 people")).toBeInTheDocument();
    render(<FolderCard {...folderProps(folder)} />);
    expect(screen.getAllByRole("group")).toHaveLength(1);
  });
});

describe("folder menus", () => {
  it.each([
    [
      "owner of a shared folder",
      { myAccessRole: "owner", remoteIsShared: true },
      { onShare: vi.fn() },
      ["Open", "Rename", "Manage sharing", "Archive"],
    ],
    [
      "owner without a share handler",
      { myAccessRole: "owner", remoteIsShared: true },
      {},
      ["Open", "Rename", "Archive"],
    ],
    ["own unshared folder", { myAccessRole: "owner" }, { onShare: vi.fn() }, ["Open", "Rename", "Archive"]],
    [
      "author with the record column",
      { myAccessRole: "author", remoteIsShared: true },
      { showRecordAction: true, onRecord: vi.fn() },
      ["Open", "Record here (narrow)"],
    ],
    [
      "viewer",
      { myAccessRole: "viewer", remoteIsShared: true },
      { showRecordAction: true, onRecord: vi.fn() },
      ["Open"],
    ],
    ["no role", { myAccessRole: null, remoteIsShared: true }, {}, ["Open"]],
  ] as const)("%s", async (_n, folderExtra, props, expected) => {
    const folder = fixtureFolder("f", folderExtra as Partial<LocalFolder>);
    render(inTable(<FolderRow {...folderProps(folder, props as Partial<FolderRowProps>)} />));
    expect(await menuEntries(folder.title)).toEqual(expected);
  });

  it("an entry reports the folder and closes the menu", async () => {
    const p = folderProps(fixtureFolder("f"));
    render(inTable(<FolderRow {...p} />));
    await menuEntries("Folder f");
    await userEvent.click(screen.getByRole("button", { name: "Rename" }));
    expect(p.onRename).toHaveBeenCalledWith("f");
    expect(p.onClick).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("folder rows and cards", () => {
  it("read-only: no box, Space and drops do nothing, a dragged file is never handed to the browser", () => {
    const p = folderProps(fixtureFolder("v", { myAccessRole: "viewer", remoteIsShared: true }), { isReadOnly: true });
    render(inTable(<FolderRow {...p} />));
    const row = screen.getByRole("row", { name: "Folder v folder" });
    expect(within(row).queryByRole("checkbox")).toBeNull();
    row.focus();
    fireEvent.keyDown(row, { key: " " });
    const over = createEvent.dragOver(row);
    fireEvent(row, over);
    expect(over.defaultPrevented).toBe(true);
    expect(row.querySelector(".bg-primary\\/20")).toBeNull();
    const drop = createEvent.drop(row);
    fireEvent(row, drop);
    expect(drop.defaultPrevented).toBe(true);
    expect(p.onDrop).not.toHaveBeenCalled();
    expect(p.onSelectChange).not.toHaveBeenCalled();
  });

  it("a drop shows the drag-over band, then reports the folder and clears it", () => {
    const p = folderProps(fixtureFolder("own"));
    render(inTable(<FolderRow {...p} />));
    const row = screen.getByRole("row", { name: "Folder own folder" });
    fireEvent.dragOver(row);
    expect(row.querySelector(".bg-primary\\/20")).not.toBeNull();
    fireEvent.drop(row);
    expect(p.onDrop).toHaveBeenCalledWith("own");
    expect(row.querySelector(".bg-primary\\/20")).toBeNull();
  });

  it("the box, the record button and the menu button do not open the folder; the row does", async () => {
    const p = folderProps(fixtureFolder("s", { remoteIsShared: true }), { showRecordAction: true, onRecord: vi.fn() });
    render(inTable(<FolderRow {...p} />));
    await userEvent.click(screen.getByRole("checkbox", { name: "Select folder 'Folder s'" }));
    await userEvent.click(screen.getAllByRole("button", { name: "Record here" })[0]!);
    await userEvent.click(screen.getByRole("button", { name: "More options for 'Folder s'" }));
    expect(p.onClick).not.toHaveBeenCalled();
    expect(p.onSelectChange).toHaveBeenCalledWith(true);
    expect(p.onRecord).toHaveBeenCalledWith("s");
    await userEvent.keyboard("{Escape}");
    await userEvent.click(screen.getByText("3 sessions"));
    expect(p.onClick).toHaveBeenCalledWith("s");
  });

  it("a disabled selection ignores Space on rows and cards alike", () => {
    const p = folderProps(fixtureFolder("f"), { selectDisabled: true });
    render(
      <>
        {inTable(<FolderRow {...p} />)}
        <FolderCard {...p} />
      </>,
    );
    for (const item of screen.getAllByLabelText("Folder f folder")) {
      item.focus();
      fireEvent.keyDown(item, { key: " " });
    }
    expect(p.onSelectChange).not.toHaveBeenCalled();
    expect(screen.getAllByRole("checkbox").every((b) => (b as HTMLInputElement).disabled)).toBe(true);
  });
});

describe("session media and notes status", () => {
  it.each([
    [["video/mp4", "audio/mp4"], "video"],
    [["application/pdf"], "pdf"],
    [["image/png"], "audio"],
    [["application/vnd.openxmlformats-officedocument.wordprocessingml.document"], "audio"],
    [[], "audio"],
  ])("%j shows %s", (types, kind) => {
    expect(mediaTypeOf(types.map((m) => fixtureUpload(m, null)))).toBe(kind);
  });

  it("an audio upload without duration and a 4 s PDF: 0:04 shown, notes ordered for the audio without a duration", () => {
    const audio = fixtureUpload("audio/webm", null, "a");
    const uploads = [audio, fixtureUpload("application/pdf", 4000, "p")];
    expect(sessionDuration(uploads)).toBe(4000);
    expect(pickMediaUpload(uploads)).toBe(audio);
    expect(uploadDuration(pickMediaUpload(uploads))).toBeNull();
    expect(sessionDuration([fixtureUpload("audio/webm", 0), fixtureUpload("audio/webm", -5)])).toBeNull();
  });

  it.each([
    [["canceled", "pending"], "in-progress"],
    [["pending", "canceled"], "in-progress"],
    [["completed", "pending-completion"], "done"],
    [["mystery", "task-cancelled"], "error"],
    [["canceled", "mystery"], "none"],
    [["order-cancelled"], "error"],
  ])("orders %j give %s", (statuses, expected) => {
    const orders = statuses.map((orderStatus) => ({ sessionId: "s", orderType: "pro-notes", orderStatus }));
    expect(noteStatusesBySession(orders).get("s")).toBe(expected);
  });

  it("ignores orders of another type or without a session", () => {
    const map = noteStatusesBySession([
      { sessionId: "s", orderType: "transcript", orderStatus: "completed" },
      { sessionId: null, orderType: "pro-notes", orderStatus: "completed" },
      { sessionId: "", orderType: "pro-notes", orderStatus: "completed" },
    ]);
    expect(map.size).toBe(0);
  });
});

function sessionActions(extra: Partial<SessionActions> = {}): SessionActions {
  return {
    onOpen: vi.fn(),
    onRename: vi.fn(),
    onCopyId: vi.fn(),
    onSupplementary: vi.fn(),
    onRequestProNotes: vi.fn(),
    ...extra,
  };
}
const menuTexts = () =>
  Array.from(document.querySelectorAll("[data-slot=session-actions-menu] button")).map((b) => b.textContent);
const dividers = () => document.querySelectorAll("[data-slot=session-actions-menu] hr").length;

describe("session rows, cards and menu", () => {
  it.each([
    ["a PDF and an image", ["application/pdf", "image/png"], "2/5"],
    ["audio and two PDFs", ["audio/webm", "application/pdf", "application/pdf"], "2/5"],
    ["six documents", Array(6).fill("application/pdf"), "6/5"],
  ])("%s count %s", (_n, types, text) => {
    const session = fixtureSession(
      "s",
      types.map((m, i) => fixtureUpload(m, null, String(i))),
    );
    render(
      inTable(
        <SessionRow
          session={session}
          actions={sessionActions()}
          selection={{ selected: false, onSelectChange: vi.fn() }}
        />,
      ),
    );
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("labels the row with title and duration; the 0:04 case shows 0:04", () => {
    const session = fixtureSession("s", [
      fixtureUpload("audio/webm", null, "a"),
      fixtureUpload("application/pdf", 4000, "p"),
    ]);
    render(
      inTable(
        <SessionRow
          session={session}
          actions={sessionActions()}
          selection={{ selected: false, onSelectChange: vi.fn() }}
        />,
      ),
    );
    expect(screen.getByRole("row", { name: "Session s, 0:04" })).toBeInTheDocument();
    expect(screen.getByRole("img", { name: "Audio" })).toBeInTheDocument();
  });

  it("a full menu, a read-only one, and none of the tail without its handlers", () => {
    const session = fixtureSession("abc", [fixtureUpload("audio/webm", 1000)]);
    const full = sessionActions({ onMove: vi.fn(), onArchive: vi.fn() });
    const { rerender } = render(<SessionActionsMenu session={session} actions={full} desktopShell={false} />);
    expect(menuTexts()).toEqual([
      "Open",
      "Rename",
      "Request Pro Notes",
      "Add Supplementary Material",
      "Move",
      "Archive",
      "Copy Session ID",
      "Copy desktop link",
    ]);
    expect(dividers()).toBe(4);
    rerender(<SessionActionsMenu session={session} actions={full} isReadOnly desktopShell={false} />);
    expect(menuTexts()).toEqual(["Open", "Copy Session ID", "Copy desktop link"]);
    rerender(<SessionActionsMenu session={fixtureSession("x")} actions={sessionActions()} desktopShell />);
    expect(menuTexts()).toEqual(["Open", "Rename", "Add Supplementary Material", "Copy Session ID"]);
    expect(dividers()).toBe(3);
  });

  it("copies the desktop link in a browser", async () => {
    const user = userEvent.setup();
    render(<SessionActionsMenu session={fixtureSession("abc")} actions={sessionActions()} desktopShell={false} />);
    await user.click(screen.getByRole("button", { name: "Copy desktop link" }));
    expect(await navigator.clipboard.readText()).toBe("corvane://session/abc");
  });

  it("read-only rows keep the Upload button but lose box and Space; clicks on controls do not open", async () => {
    const actions = sessionActions({ onDragStart: vi.fn() });
    const onSelectChange = vi.fn();
    const session = fixtureSession("s", [fixtureUpload("audio/webm", 1000)]);
    const { rerender } = render(
      inTable(<SessionRow session={session} actions={actions} selection={{ selected: false, onSelectChange }} />),
    );
    await userEvent.click(screen.getByRole("checkbox", { name: "Select session 'Session s'" }));
    await userEvent.click(screen.getByRole("button", { name: "Upload files for 'Session s'" }));
    await userEvent.click(screen.getByRole("button", { name: "More options for 'Session s'" }));
    expect(actions.onOpen).not.toHaveBeenCalled();
    expect(actions.onSupplementary).toHaveBeenCalledWith("s");
    await userEvent.keyboard("{Escape}");
    expect(document.querySelector("[data-slot=drag-handle]")).not.toBeNull();

    rerender(
      inTable(
        <SessionRow session={session} actions={actions} isReadOnly selection={{ selected: false, onSelectChange }} />,
      ),
    );
    expect(screen.queryByRole("checkbox")).toBeNull();
    expect(document.querySelector("[data-slot=drag-handle]")).toBeNull();
    const row = screen.getByRole("row");
    row.focus();
    await userEvent.keyboard(" ");
    expect(onSelectChange).toHaveBeenCalledTimes(1);
    await userEvent.keyboard("{Enter}");
    expect(actions.onOpen).toHaveBeenCalledWith("s");
  });

  it("Space on a disabled selection does nothing on a card, Enter opens it", async () => {
    const actions = sessionActions();
    const onSelectChange = vi.fn();
    render(
      <SessionCard
        session={fixtureSession("c")}
        actions={actions}
        selection={{ selected: false, onSelectChange, disabled: true }}
      />,
    );
    const card = screen.getByRole("gridcell", { name: "Session c" });
    card.focus();
    await userEvent.keyboard(" {Enter}");
    expect(onSelectChange).not.toHaveBeenCalled();
    expect(actions.onOpen).toHaveBeenCalledWith("c");
  });

  it("the drag handle sets the drag image and reports the session without reaching the row", () => {
    const onDragStart = vi.fn();
    const rowDrag = vi.fn();
    render(
      <div onDragStart={rowDrag}>
        {inTable(
          <SessionRow
            session={fixtureSession("d")}
            actions={sessionActions({ onDragStart })}
            selection={{ selected: false, onSelectChange: vi.fn() }}
          />,
        )}
      </div>,
    );
    const setDragImage = vi.fn();
    const handle = document.querySelector("[data-slot=drag-handle]")!;
    fireEvent.dragStart(handle, { dataTransfer: { setDragImage, setData: vi.fn() } });
    expect(setDragImage).toHaveBeenCalledWith(expect.any(HTMLElement), 20, 20);
    expect(onDragStart).toHaveBeenCalledWith(expect.anything(), "d");
    expect(rowDrag).not.toHaveBeenCalled();
  });

  it("an empty state shows only the buttons that have labels; markup in texts stays text", () => {
    const { rerender } = render(
      inTable(<EmptyState title="<b>None</b>" description="Nothing matched '<i>x</i>'." colSpan={6} />),
    );
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByText("<b>None</b>")).toBeInTheDocument();
    expect(screen.getByRole("cell")).toHaveAttribute("colspan", "6");
    rerender(inTable(<EmptyState title="t" description="d" secondaryActionLabel="Upload" colSpan={6} />));
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Upload"]);
  });
});
