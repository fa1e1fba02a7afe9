import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useListTable, type ListTableOptions } from "./listTable";
import { noSort, type SortState, type SortValue } from "./sort";

interface Item {
  id: string;
  title: string;
  size: number | null;
}
const item = (id: string, title: string, size: number | null = null): Item => ({ id, title, size });
const valueOf = (i: Item, key: string): SortValue => (key === "name" ? i.title : key === "size" ? i.size : null);
const base: Omit<ListTableOptions<Item>, "items"> = {
  getId: (i) => i.id,
  sortKeys: ["name", "size"],
  valueOf,
  matches: (i, needle) => i.title.toLowerCase().includes(needle),
  pageSize: 2,
};
const ids = (list: readonly Item[]) => list.map((i) => i.id).join(",");

function model(items: Item[]) {
  return renderHook((props: { items: Item[] }) => useListTable({ ...base, items: props.items }), {
    initialProps: { items },
  });
}

describe("useListTable", () => {
  const items = [item("a", "beta", 3), item("b", "Alpha", null), item("c", "alpha", 3), item("d", "gamma", 1)];

  it.each([
    ["no sort keeps the given order", [], "a,b,c,d"],
    ["name ascending, by the collator (lower case first)", ["name"], "c,b,a,d"],
    ["name descending", ["name", "name"], "d,a,b,c"],
    ["a third click clears the sort", ["name", "name", "name"], "a,b,c,d"],
    ["no value goes last ascending; equal values keep their order", ["size"], "d,a,c,b"],
    ["no value goes last descending too", ["size", "size"], "a,c,d,b"],
    ["another column starts ascending", ["name", "name", "size"], "d,a,c,b"],
  ])("%s", (_, clicks, order) => {
    const { result } = model(items);
    for (const key of clicks) act(() => result.current.toggleSort(key));
    expect(ids(result.current.shown)).toBe(order);
  });

  it("pages the shown items; a search goes back to the first page; a list that shrank shows its last page", () => {
    const { result, rerender } = model(items);
    expect([result.current.pages, ids(result.current.pageItems)]).toEqual([2, "a,b"]);
    act(() => result.current.setPage(2));
    expect(ids(result.current.pageItems)).toBe("c,d");
    act(() => result.current.setQuery("  ALPHA "));
    expect([result.current.page, ids(result.current.pageItems)]).toEqual([1, "b,c"]);
    act(() => result.current.setQuery(""));
    act(() => result.current.setPage(2));
    rerender({ items: items.slice(0, 2) });
    expect([result.current.page, result.current.pages, ids(result.current.pageItems)]).toEqual([1, 1, "a,b"]);
    act(() => result.current.setPageSize(3));
    expect(result.current.pageSize).toBe(3);
  });

  it("selects by id across sorts; the page's box selects the page; items gone leave the selection", () => {
    const { result, rerender } = model(items);
    act(() => result.current.setSelected("d", true));
    act(() => result.current.toggleSort("size"));
    // d sorts first now: on the first page, with a.
    expect([result.current.allOnPageSelected, result.current.someOnPageSelected]).toEqual([false, true]);
    act(() => result.current.selectPage(true));
    expect([...result.current.selected].sort()).toEqual(["a", "d"]);
    expect(result.current.allOnPageSelected).toBe(true);
    rerender({ items: items.filter((i) => i.id !== "d") });
    expect([...result.current.selected]).toEqual(["a"]);
    act(() => result.current.selectPage(false));
    expect(result.current.selected.size).toBe(0);
  });

  it("a list without sortable columns still searches; untrimmed, the spaces typed count", () => {
    const plain = { ...base, sortKeys: [] as string[], items };
    const { result } = renderHook(() => useListTable(plain));
    act(() => result.current.setQuery("ALPHA"));
    expect(ids(result.current.shown)).toBe("b,c");
    const typed = renderHook(() =>
      useListTable({ ...plain, matches: (i, n) => ` ${i.title}`.toLowerCase().includes(n), trimSearch: false }),
    );
    act(() => typed.result.current.setQuery(" alpha"));
    expect(ids(typed.result.current.shown)).toBe("b,c");
    act(() => typed.result.current.setQuery(" lpha"));
    expect(ids(typed.result.current.shown)).toBe("");
    act(() => typed.result.current.setQuery("   "));
    expect(ids(typed.result.current.shown)).toBe("a,b,c,d");
  });

  it("select all of the shown takes every page of what the search keeps", () => {
    const { result } = model(items);
    act(() => result.current.setQuery("a"));
    act(() => result.current.selectShown(true));
    expect([result.current.selectedShown, result.current.allShownSelected]).toEqual([4, true]);
    act(() => result.current.setQuery("alpha"));
    expect([result.current.selectedShown, result.current.selected.size]).toEqual([2, 4]);
    act(() => result.current.selectShown(false));
    expect(result.current.selected.size).toBe(0);
  });

  it("sort and paging held outside: the table reports changes and shows what it is given", () => {
    let held: { sort: SortState; paging: { page: number; pageSize: number } } = {
      sort: noSort,
      paging: { page: 2, pageSize: 2 },
    };
    const reports: unknown[] = [];
    const { result, rerender } = renderHook(() =>
      useListTable({
        ...base,
        items,
        sort: held.sort,
        onSortChange: (sort) => {
          reports.push(sort);
          held = { ...held, sort };
        },
        paging: held.paging,
        onPagingChange: (paging) => {
          reports.push(paging);
          held = { ...held, paging };
        },
      }),
    );
    expect(ids(result.current.pageItems)).toBe("c,d");
    act(() => result.current.toggleSort("name"));
    rerender();
    expect(reports[0]).toEqual({ key: "name", direction: "asc" });
    expect(ids(result.current.pageItems)).toBe("a,d");
    act(() => result.current.setPageSize(3));
    rerender();
    expect(reports.at(-1)).toEqual({ page: 1, pageSize: 3 });
    expect(ids(result.current.pageItems)).toBe("c,b,a");
    // A held page past the end is brought back to the last page.
    held = { ...held, paging: { page: 9, pageSize: 3 } };
    rerender();
    expect(reports.at(-1)).toEqual({ page: 2, pageSize: 3 });
  });
});
