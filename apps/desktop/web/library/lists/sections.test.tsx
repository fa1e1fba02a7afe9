import "@shell/i18n";
import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { LocalFolder } from "../../data/library/folders";
import { SESSION_COLUMNS } from "@shell/ui/lists/columns";
import { fixtureFolder } from "./fixtures/items";
import {
  DashboardActionTile,
  LibrarySection,
  sectionHeadingId,
  ViewToggle,
  type LibrarySectionProps,
} from "@shell/ui/lists/sections";
import { SharedFoldersSection, type SharedFoldersSectionProps } from "./SharedFoldersSection";
import type { SortState } from "@shell/ui/lists/sort";
import { TooltipProvider } from "@shell/ui/tooltip";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));

function section(extra: Partial<LibrarySectionProps> = {}) {
  const props: LibrarySectionProps = {
    title: "My sessions",
    columns: SESSION_COLUMNS,
    currentView: "list",
    onViewChange: vi.fn(),
    onViewAll: vi.fn(),
    ...extra,
  };
  return { props, ...render(<LibrarySection {...props} />) };
}

describe("LibrarySection", () => {
  it.each([
    [undefined, { key: "name", direction: "asc" }],
    [
      { key: "name", direction: "asc" },
      { key: "name", direction: "desc" },
    ],
    [
      { key: "name", direction: "desc" },
      { key: "", direction: null },
    ],
    [
      { key: "created", direction: "desc" },
      { key: "name", direction: "asc" },
    ],
  ] as const)("a click on Name with %j reports %j", async (sort, expected) => {
    const onSortChange = vi.fn();
    section({ sort: sort as SortState | undefined, onSortChange });
    await userEvent.click(screen.getByRole("button", { name: "Sort by Name" }));
    expect(onSortChange).toHaveBeenCalledWith(expected);
  });

  it("a disabled key reports nothing and takes the given label; the header carries the sort state", async () => {
    const onSortChange = vi.fn();
    section({
      sort: { key: "name", direction: "desc" },
      onSortChange,
      disabledSortKeys: ["files"],
      disabledSortLabel: "Unavailable",
    });
    const files = screen.getByRole("button", { name: "Unavailable" });
    expect(files).toHaveAttribute("aria-disabled", "true");
    await userEvent.click(files);
    expect(onSortChange).not.toHaveBeenCalled();
    expect(screen.getByRole("columnheader", { name: /Name/ })).toHaveAttribute("aria-sort", "descending");
    expect(screen.getByRole("columnheader", { name: "Actions" })).not.toHaveAttribute("aria-sort");
  });

  it("without onSortChange headers are plain labels", () => {
    section();
    expect(screen.queryByRole("button", { name: /Sort by/ })).toBeNull();
  });

  it("the header row is entered with Enter or Tab and left with Escape; a row without controls leaves keys alone", async () => {
    section({ onSortChange: vi.fn(), onSelectAll: vi.fn() });
    const header = screen.getByRole("row", { name: "My sessions table headers, sort controls" });
    header.focus();
    await userEvent.keyboard("{Enter}");
    expect(screen.getByRole("checkbox", { name: "Select all My sessions" })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Sort by Name" })).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(header).toHaveFocus();
    expect(screen.getByRole("button", { name: "Sort by Name" })).toHaveAttribute("tabindex", "-1");
    fireEvent.keyDown(header, { key: "Tab" });
    expect(screen.getByRole("checkbox")).toHaveFocus();
  });

  it("a read-only section's header row holds no control and leaves Enter and Tab alone", () => {
    section({ isReadOnly: true, onSelectAll: vi.fn() });
    const header = screen.getByRole("row", { name: /table headers/ });
    header.focus();
    expect(fireEvent.keyDown(header, { key: "Enter" })).toBe(true);
    expect(fireEvent.keyDown(header, { key: "Tab" })).toBe(true);
    expect(screen.queryByRole("checkbox")).toBeNull();
  });

  it("the mixed box survives a view switch; Enter reports the opposite of allSelected", async () => {
    const onSelectAll = vi.fn();
    const { rerender, props } = section({ someSelected: true, onSelectAll });
    const box = () => screen.getByRole("checkbox", { name: "Select all My sessions" }) as HTMLInputElement;
    expect(box().indeterminate).toBe(true);
    rerender(<LibrarySection {...props} currentView="grid" />);
    expect(box().indeterminate).toBe(true);
    rerender(<LibrarySection {...props} currentView="list" loading />);
    rerender(<LibrarySection {...props} currentView="list" />);
    expect(box().indeterminate).toBe(true);
    box().focus();
    await userEvent.keyboard("{Enter}");
    expect(onSelectAll).toHaveBeenLastCalledWith(true);
    rerender(<LibrarySection {...props} allSelected />);
    expect(box().indeterminate).toBe(false);
    box().focus();
    await userEvent.keyboard("{Enter}");
    expect(onSelectAll).toHaveBeenLastCalledWith(false);
  });

  it("names its heading and content; counts show, 0 included; collapsing keeps View All and the switch working", async () => {
    expect(sectionHeadingId("My  folders")).toBe("section-my-folders");
    const onViewAll = vi.fn();
    const onViewChange = vi.fn();
    section({ title: "My folders", count: 0, onViewAll, onViewChange, footer: <p>footer</p> });
    const heading = screen.getByRole("heading", { level: 2 });
    expect(heading).toHaveAttribute("id", "section-my-folders");
    expect(heading).toHaveTextContent("My folders (0)");
    const toggle = screen.getByRole("button", { name: /My folders/, expanded: true });
    expect(toggle).toHaveAttribute("aria-controls", "section-my-folders-content");
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute("aria-expanded", "false");
    expect(document.getElementById("section-my-folders-content")).toHaveAttribute("data-expanded", "false");
    await userEvent.click(screen.getByRole("button", { name: "View all My folders" }));
    await userEvent.click(screen.getByRole("button", { name: "Grid view" }));
    expect(onViewAll).toHaveBeenCalled();
    expect(onViewChange).toHaveBeenCalledWith("grid");
  });

  it("no count, no parentheses; loading shows its rows and the footer", () => {
    section({ loading: true, loadingRows: 3, footer: <p>footer</p> });
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("My sessions ");
    expect(
      screen.getByRole("status", { name: "Loading..." }).querySelectorAll("[data-slot=skeleton-row]"),
    ).toHaveLength(3);
    expect(screen.getByText("footer")).toBeInTheDocument();
  });

  it("the pressed view reports itself again; an action tile keeps its own name and passes markers on", async () => {
    const onViewChange = vi.fn();
    render(<ViewToggle view="list" onViewChange={onViewChange} />);
    await userEvent.click(screen.getByRole("button", { name: "List view", pressed: true }));
    expect(onViewChange).toHaveBeenCalledWith("list");
    render(
      <TooltipProvider>
        <DashboardActionTile
          label="Record"
          tooltip="t"
          icon={null}
          onClick={vi.fn()}
          buttonAttributes={{ "aria-label": "Other", "data-tour": "record-button" }}
        />
      </TooltipProvider>,
    );
    expect(screen.getByRole("button", { name: "Record" })).toHaveAttribute("data-tour", "record-button");
  });
});

const shared = (n: number, extra: (i: number) => Partial<LocalFolder> = () => ({})) =>
  Array.from({ length: n }, (_, i) =>
    fixtureFolder(`f${i + 1}`, { title: `Shared ${i + 1}`, remoteIsShared: true, myAccessRole: "viewer", ...extra(i) }),
  );

function Host(props: Partial<SharedFoldersSectionProps> & { folders: LocalFolder[] }) {
  const [selected, setSelected] = useState<Set<string>>(new Set());
  return (
    <SharedFoldersSection
      sharedFolders={props.folders}
      sharedFolderSessionCounts={{}}
      sharedFoldersSyncing={false}
      isInstructor
      isSearching={false}
      searchQuery=""
      searchMatchingFolderIds={[]}
      selectedSharedFolderIds={selected}
      selectAllDisabled={false}
      onSelectChange={vi.fn()}
      onSelectAllChange={setSelected}
      onViewAll={vi.fn()}
      onNavigateToFolder={vi.fn()}
      onArchiveFolder={vi.fn(async () => undefined)}
      onRenameStart={vi.fn()}
      onNavigateToInstructorKestrum={vi.fn()}
      onDropOnFolder={vi.fn()}
      onClearSearch={vi.fn()}
      onShareDialogOpen={vi.fn()}
      {...props}
    />
  );
}
const bodyRows = () => screen.getAllByRole("row").filter((r) => r.getAttribute("aria-label")?.endsWith(" folder"));

describe("SharedFoldersSection", () => {
  it("seven folders: five on page 1 of 2; page size 20 gives one page without buttons", async () => {
    render(<Host folders={shared(7)} />);
    expect(bodyRows()).toHaveLength(5);
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Shared folders (7)");
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Sessions per page" }), "20");
    expect(bodyRows()).toHaveLength(7);
    expect(screen.queryByRole("button", { name: "Next page" })).toBeNull();
  });

  it("a query on page 2 goes back to page 1 with no pager and the matches' count", async () => {
    const folders = shared(7, (i) => (i < 3 ? { title: `Bio ${i}` } : {}));
    const { rerender } = render(<Host folders={folders} />);
    await userEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(screen.getByText("Page 2 of 2")).toBeInTheDocument();
    rerender(<Host folders={folders} isSearching searchQuery="bio" />);
    expect(bodyRows()).toHaveLength(3);
    expect(screen.queryByText(/Page \d/)).toBeNull();
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("(3)");
    rerender(<Host folders={folders} />);
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
  });

  it("select-all while searching selects the matches only", async () => {
    const folders = shared(10, (i) => (i < 3 ? { title: `Bio ${i}` } : {}));
    const onSelectAllChange = vi.fn();
    render(<Host folders={folders} isSearching searchQuery="bio" onSelectAllChange={onSelectAllChange} />);
    await userEvent.click(screen.getByRole("checkbox", { name: "Select all Shared folders" }));
    expect([...onSelectAllChange.mock.calls[0]![0]]).toEqual(["f1", "f2", "f3"]);
  });

  it.each([
    ["no folder lets the user record", "viewer", 7],
    ["one folder lets the user record", "author", 8],
  ] as const)("an empty search when %s spans %i cells", (_n, role, cells) => {
    render(<Host folders={shared(3, (i) => (i === 0 ? { myAccessRole: role } : {}))} isSearching searchQuery="zzz" />);
    expect(screen.getByText("No results found.")).toBeInTheDocument();
    expect(screen.getByText("Nothing matched 'zzz'.").closest("td")).toHaveAttribute("colspan", String(cells));
    expect(screen.queryByRole("columnheader", { name: "Record" }) !== null).toBe(role === "author");
  });

  it("an instructor without folders is invited to create one; while syncing five placeholders show", () => {
    const { rerender } = render(<Host folders={[]} />);
    expect(screen.getByText("No shared folders created.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Create shared folder" })).toBeInTheDocument();
    rerender(<Host folders={[]} sharedFoldersSyncing />);
    expect(document.querySelectorAll("[data-slot=skeleton-row]")).toHaveLength(5);
  });

  it("for others: titled Shared with me, no boxes, drops move nothing", () => {
    const onDropOnFolder = vi.fn();
    render(<Host folders={shared(2)} isInstructor={false} onDropOnFolder={onDropOnFolder} />);
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Shared with me");
    expect(screen.queryByRole("checkbox")).toBeNull();
    fireEvent.drop(bodyRows()[0]!);
    expect(onDropOnFolder).not.toHaveBeenCalled();
  });

  it("sorting by owner puts folders without a sharer last both ways", async () => {
    const folders = shared(3, (i) => ({ sharedBy: [null, "Zed", "Amy"][i] ?? null }));
    render(<Host folders={folders} />);
    const order = () => bodyRows().map((r) => r.getAttribute("aria-label"));
    await userEvent.click(screen.getByRole("button", { name: "Sort by Folder owner" }));
    expect(order()).toEqual(["Shared 3 folder", "Shared 2 folder", "Shared 1 folder"]);
    await userEvent.click(screen.getByRole("button", { name: "Sort by Folder owner" }));
    expect(order()).toEqual(["Shared 2 folder", "Shared 3 folder", "Shared 1 folder"]);
  });

  it("boxes of rows and cards are disabled while another kind is selected", async () => {
    render(<Host folders={shared(2, () => ({ myAccessRole: "owner" }))} selectAllDisabled />);
    expect(screen.getAllByRole("checkbox").every((b) => (b as HTMLInputElement).disabled)).toBe(true);
    await userEvent.click(screen.getByRole("button", { name: "Grid view" }));
    expect(screen.getAllByRole("checkbox").every((b) => (b as HTMLInputElement).disabled)).toBe(true);
    expect(screen.getAllByRole("gridcell")).toHaveLength(2);
  });

  it("archives with a toast either way; a failure keeps quiet otherwise", async () => {
    const onArchiveFolder = vi.fn().mockRejectedValueOnce(new Error("boom")).mockResolvedValueOnce(undefined);
    render(<Host folders={shared(1, () => ({ myAccessRole: "owner" }))} onArchiveFolder={onArchiveFolder} />);
    for (let i = 0; i < 2; i++) {
      await userEvent.click(screen.getByRole("button", { name: "More options for 'Shared 1'" }));
      await userEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Archive" }));
    }
    await vi.waitFor(() => expect(toasts.success).toHaveBeenCalledWith("Folder archived"));
    expect(toasts.error).toHaveBeenCalledWith("Could not archive folder. Please try again.");
    expect(onArchiveFolder).toHaveBeenCalledWith("f1");
  });

  it("rename and manage sharing name the folder", async () => {
    const onRenameStart = vi.fn();
    const onManageSharing = vi.fn();
    render(
      <Host
        folders={shared(1, () => ({ myAccessRole: "owner" }))}
        onRenameStart={onRenameStart}
        onManageSharing={onManageSharing}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "More options for 'Shared 1'" }));
    await userEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Rename" }));
    await userEvent.click(screen.getByRole("button", { name: "More options for 'Shared 1'" }));
    await userEvent.click(
      within(await screen.findByRole("dialog")).getByRole("button", { name: "Manage folder sharing" }),
    );
    expect(onRenameStart).toHaveBeenCalledWith({ id: "f1", name: "Shared 1" });
    expect(onManageSharing).toHaveBeenCalledWith("f1", "Shared 1");
  });
});
