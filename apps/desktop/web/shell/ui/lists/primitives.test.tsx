import "@shell/i18n";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { act, renderHook } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { PaginationBar, SelectionBar } from "./bars";
import { ariaSortValue, sortHint } from "./header";
import { SelectionCheckbox, useRowKeyboard } from "./rowKit";
import {
  effectiveSort,
  filterFoldersForSearch,
  nextSort,
  noSort,
  searchMode,
  sortItems,
  timeValue,
  toServerOrder,
  useSortState,
  type SortState,
} from "./sort";

const asc = (key: string): SortState => ({ key, direction: "asc" });
const desc = (key: string): SortState => ({ key, direction: "desc" });

describe("the sort cycle", () => {
  it("goes ascending, descending, unsorted on one column; another column starts ascending", () => {
    const states = [nextSort(noSort, "name")];
    states.push(nextSort(states[0], "name"), nextSort(nextSort(states[0], "name"), "name"));
    expect(states).toEqual([asc("name"), desc("name"), noSort]);
    expect(nextSort(desc("name"), "created")).toEqual(asc("created"));
    expect(nextSort(undefined, "name")).toEqual(asc("name"));
  });

  it("a hook started on date descending clears first, then ascends", () => {
    const { result } = renderHook(() => useSortState("date", "desc"));
    act(() => result.current[1]("date"));
    expect(result.current[0]).toEqual(noSort);
    act(() => result.current[1]("date"));
    expect(result.current[0]).toEqual(asc("date"));
  });
});

describe("sortItems", () => {
  const value = (item: { v: string | number | null }) => item.v;
  const run = (values: (string | number | null)[], sort: SortState) =>
    sortItems(
      values.map((v, i) => ({ v, i })),
      sort,
      value,
    ).map((x) => x.v);

  it.each([
    ["nulls last descending", [null, 2, 1], desc("k"), [2, 1, null]],
    ["nulls last ascending", [null, 2, 1], asc("k"), [1, 2, null]],
    ["collation, not code points", ["Banana", "apple"], asc("k"), ["apple", "Banana"]],
    ["all null keeps the order", [null, null, null], desc("k"), [null, null, null]],
  ] as const)("%s", (_n, values, sort, expected) => {
    expect(run([...values], sort)).toEqual(expected);
  });

  it("is stable both ways and never reorders its input", () => {
    const items = [
      { v: "x", i: 0 },
      { v: "a", i: 1 },
      { v: "x", i: 2 },
      { v: "x", i: 3 },
    ];
    const copy = [...items];
    expect(sortItems(items, asc("k"), value).map((x) => x.i)).toEqual([1, 0, 2, 3]);
    expect(sortItems(items, desc("k"), value).map((x) => x.i)).toEqual([0, 2, 3, 1]);
    expect(items).toEqual(copy);
  });

  it("without a direction or key returns the very same list", () => {
    const items = [{ v: 2 }, { v: 1 }];
    expect(sortItems(items, noSort, value)).toBe(items);
    expect(sortItems(items, { key: "k", direction: null }, value)).toBe(items);
    expect(sortItems(items, { key: "", direction: "asc" }, value)).toBe(items);
  });

  it("an unparseable date sorts as no value, last both ways", () => {
    const dates = ["2026-01-02", "not a date", "2026-01-01"].map((d) => ({ d }));
    const byDate = (x: { d: string }) => timeValue(x.d);
    expect(sortItems(dates, asc("c"), byDate).map((x) => x.d)).toEqual(["2026-01-01", "2026-01-02", "not a date"]);
    expect(sortItems(dates, desc("c"), byDate).map((x) => x.d)).toEqual(["2026-01-02", "2026-01-01", "not a date"]);
    expect(sortItems(dates, asc("c"), () => Number.NaN).map((x) => x.d)).toEqual(dates.map((x) => x.d));
  });
});

describe("server order and search mode", () => {
  it.each([
    [asc("files"), null],
    [noSort, null],
    [desc("created"), { orderBy: "createdAt", order: "desc" }],
    [asc("name"), { orderBy: "title", order: "asc" }],
  ] as const)("toServerOrder(%j)", (sort, expected) => {
    expect(toServerOrder(sort)).toEqual(expected);
  });

  it("effectiveSort keeps only server sorts while searching", () => {
    expect(effectiveSort(asc("files"), true)).toEqual(noSort);
    expect(effectiveSort(desc("name"), true)).toEqual(desc("name"));
    expect(effectiveSort(asc("files"), false)).toEqual(asc("files"));
  });

  it.each([
    [false, null, true, "list"],
    [true, [], false, "results"],
    [true, [1], true, "results"],
    [true, null, true, "failed"],
    [true, null, false, "pending"],
  ] as const)("searching %s, results %j, failed %s: %s", (isSearching, searchResults, searchFailed, expected) => {
    expect(searchMode({ isSearching, searchResults, searchFailed })).toBe(expected);
  });

  it("filters folders by title or by the search's matching ids, in input order", () => {
    const folders = [
      { title: "Biology 101", remoteId: "b" },
      { title: "Chemistry", remoteId: "c" },
      { title: "Physics", remoteId: null },
      { title: "Maths", remoteId: "m" },
    ];
    expect(filterFoldersForSearch(folders, "  Bio ", []).map((f) => f.title)).toEqual(["Biology 101"]);
    expect(filterFoldersForSearch(folders, "zzz", ["m", "c", "ghost"]).map((f) => f.title)).toEqual([
      "Chemistry",
      "Maths",
    ]);
    expect(filterFoldersForSearch(folders, "phys", []).map((f) => f.title)).toEqual(["Physics"]);
    expect(filterFoldersForSearch(folders, " ", [])).toHaveLength(4);
  });

  it("header hints and states name what the next click does", () => {
    expect([
      sortHint(asc("name"), "name", "Name"),
      sortHint(desc("name"), "name", "Name"),
      sortHint(asc("x"), "name", "Name"),
    ]).toEqual(["Sort Name descending", "Clear Name sort", "Sort by Name"]);
    expect([
      ariaSortValue(asc("name"), "name"),
      ariaSortValue(desc("name"), "name"),
      ariaSortValue(undefined, "name"),
    ]).toEqual(["ascending", "descending", "none"]);
  });
});

function KeyRow({
  onActivate,
  onToggleSelect,
  controls = true,
}: {
  onActivate: () => void;
  onToggleSelect?: () => void;
  controls?: boolean;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const keys = useRowKeyboard(ref, { onActivate, onToggleSelect });
  return (
    <div ref={ref} tabIndex={0} data-testid="row" onClick={onActivate} {...keys}>
      {controls ? (
        <>
          <SelectionCheckbox checked={false} ariaLabel="Select" onCheckedChange={() => onToggleSelect?.()} />
          <button type="button" tabIndex={-1}>
            Menu
          </button>
        </>
      ) : (
        <span>text</span>
      )}
    </div>
  );
}

describe("the row keyboard", () => {
  it("Enter opens, Space toggles, ArrowRight enters the controls, Escape returns", async () => {
    const onActivate = vi.fn();
    const onToggleSelect = vi.fn();
    render(<KeyRow onActivate={onActivate} onToggleSelect={onToggleSelect} />);
    const row = screen.getByTestId("row");
    row.focus();
    await userEvent.keyboard("{Enter}");
    await userEvent.keyboard(" ");
    expect(onActivate).toHaveBeenCalledTimes(1);
    expect(onToggleSelect).toHaveBeenCalledTimes(1);
    await userEvent.keyboard("{ArrowRight}");
    expect(screen.getByRole("checkbox")).toHaveFocus();
    expect(screen.getByRole("button", { name: "Menu" })).toHaveAttribute("tabindex", "0");
    await userEvent.keyboard("{Escape}");
    expect(row).toHaveFocus();
    expect(screen.getByRole("button", { name: "Menu" })).toHaveAttribute("tabindex", "-1");
  });

  it("Enter on the check box toggles it without opening; a click does not open either", async () => {
    const onActivate = vi.fn();
    const onToggleSelect = vi.fn();
    render(<KeyRow onActivate={onActivate} onToggleSelect={onToggleSelect} />);
    const box = screen.getByRole("checkbox");
    box.focus();
    await userEvent.keyboard("{Enter}");
    await userEvent.click(box);
    expect(onToggleSelect).toHaveBeenCalledTimes(2);
    expect(onActivate).not.toHaveBeenCalled();
  });

  it("without a toggle Space is left alone; ArrowRight without controls is still consumed", () => {
    render(<KeyRow onActivate={vi.fn()} controls={false} />);
    const row = screen.getByTestId("row");
    row.focus();
    const space = new KeyboardEvent("keydown", { key: " ", bubbles: true, cancelable: true });
    row.dispatchEvent(space);
    expect(space.defaultPrevented).toBe(false);
    expect(fireEvent.keyDown(row, { key: "ArrowRight" })).toBe(false);
  });
});

describe("bars", () => {
  const bar = (count: number, isLoading = false) => (
    <SelectionBar
      selectedCount={count}
      isLoading={isLoading}
      loadingLabel="Moving 2 sessions..."
      onClearSelection={vi.fn()}
      onRename={vi.fn()}
      onMove={vi.fn()}
      onArchive={vi.fn()}
    />
  );

  it("offers Rename for exactly one item, a status while busy, nothing at zero", () => {
    const { rerender, container } = render(bar(1));
    expect(screen.getByRole("toolbar", { name: "Selection actions" })).toHaveTextContent("1 selected");
    expect(screen.getByRole("button", { name: "Rename" })).toBeInTheDocument();
    rerender(bar(2));
    expect(screen.queryByRole("button", { name: "Rename" })).toBeNull();
    expect(screen.getByRole("button", { name: "Move" })).toBeInTheDocument();
    rerender(bar(0, true));
    expect(screen.getByRole("status")).toHaveTextContent("Moving 2 sessions...");
    expect(screen.queryByRole("toolbar")).toBeNull();
    rerender(bar(0));
    expect(container).toBeEmptyDOMElement();
  });

  it("the pager disables its ends, hides page buttons for one page and reports numbers", async () => {
    const onPageChange = vi.fn();
    const onPerPageChange = vi.fn();
    const pager = (page: number, totalPages: number) => (
      <PaginationBar
        page={page}
        totalPages={totalPages}
        totalCount={12}
        perPage={5}
        onPageChange={onPageChange}
        onPerPageChange={onPerPageChange}
      />
    );
    const { rerender } = render(pager(1, 3));
    expect(screen.getByText("12 total")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Previous page" })).toBeDisabled();
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(onPageChange).toHaveBeenCalledWith(2);
    rerender(pager(3, 3));
    expect(screen.getByRole("button", { name: "Next page" })).toBeDisabled();
    rerender(pager(1, 1));
    expect(screen.queryByRole("button", { name: "Next page" })).toBeNull();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Sessions per page" }), "20");
    expect(onPerPageChange).toHaveBeenCalledWith(20);
  });
});
