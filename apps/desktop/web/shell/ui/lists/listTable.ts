// The in-memory model of a library list: search, the three-state column sort,
// paging and selection, on the table library's row models. A page keeps only
// its columns (what each sorts by) and its actions.
import {
  getCoreRowModel,
  getFilteredRowModel,
  getPaginationRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type PaginationState,
  type RowSelectionState,
  type SortingState,
  type Updater,
} from "@tanstack/react-table";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { nextSort, noSort, type SortState, type SortValue, type ValueOf } from "./sort";

// One collator for every text comparison, in the platform's default locale.
let collator: Intl.Collator | null = null;
const collate = (a: string, b: string) => (collator ??= new Intl.Collator()).compare(a, b);

/** No value (null, NaN) sorts after every value in both directions. */
const sortable = (v: SortValue): string | number | undefined =>
  v === null || (typeof v === "number" && !Number.isFinite(v)) ? undefined : v;

const SEARCH_COLUMN = "__search";

const toSorting = (sort: SortState): SortingState =>
  sort.key && sort.direction ? [{ id: sort.key, desc: sort.direction === "desc" }] : [];
const fromSorting = (sorting: SortingState): SortState =>
  sorting[0] ? { key: sorting[0].id, direction: sorting[0].desc ? "desc" : "asc" } : noSort;

export interface ListTableOptions<T> {
  items: readonly T[];
  getId: (item: T) => string;
  /** The keys a header can sort by, and each item's value for them. */
  sortKeys: readonly string[];
  valueOf: ValueOf<T>;
  /** Whether an item matches the trimmed, lower-case search text. */
  matches?: (item: T, needle: string) => boolean;
  /**
   * Whether the search text is trimmed before it is matched; untrimmed, a text
   * of spaces alone still matches every item.
   */
  trimSearch?: boolean;
  pageSize?: number;
  initialSort?: SortState;
  /**
   * The sort and paging held outside (a page store), so they outlive the part
   * that shows the list; without them the table keeps its own.
   */
  sort?: SortState;
  onSortChange?: (sort: SortState) => void;
  paging?: { page: number; pageSize: number };
  onPagingChange?: (paging: { page: number; pageSize: number }) => void;
}

export interface ListTable<T> {
  query: string;
  /** Sets the search text and goes back to the first page. */
  setQuery: (query: string) => void;
  needle: string;
  sort: SortState;
  setSort: (sort: SortState) => void;
  toggleSort: (key: string) => void;
  /** Every item the search keeps, sorted. */
  shown: readonly T[];
  /** The items of the page shown. */
  pageItems: readonly T[];
  /** One-based; a list that shrank under the page shows its last page. */
  page: number;
  pages: number;
  setPage: (page: number) => void;
  pageSize: number;
  /** Sets the page size and goes back to the first page. */
  setPageSize: (size: number) => void;
  /** Ids of the selected items still in the list. */
  selected: ReadonlySet<string>;
  isSelected: (id: string) => boolean;
  setSelected: (id: string, selected: boolean) => void;
  /** Selects the page's items, or clears the whole selection. */
  selectPage: (selected: boolean) => void;
  /** Selects every item the search keeps, on every page, or clears the selection. */
  selectShown: (selected: boolean) => void;
  clearSelection: () => void;
  allOnPageSelected: boolean;
  someOnPageSelected: boolean;
  allShownSelected: boolean;
  /** How many of the items the search keeps are selected. */
  selectedShown: number;
}

export function useListTable<T>({
  items,
  getId,
  sortKeys,
  valueOf,
  matches,
  pageSize: initialPageSize = 10,
  initialSort = noSort,
  trimSearch = true,
  sort: heldSort,
  onSortChange,
  paging: heldPaging,
  onPagingChange,
}: ListTableOptions<T>): ListTable<T> {
  const [query, setQueryText] = useState("");
  const [ownSorting, setOwnSorting] = useState<SortingState>(() => toSorting(initialSort));
  const [ownPagination, setOwnPagination] = useState<PaginationState>({ pageIndex: 0, pageSize: initialPageSize });
  const sorting = heldSort ? toSorting(heldSort) : ownSorting;
  const pagination: PaginationState = heldPaging
    ? { pageIndex: heldPaging.page - 1, pageSize: heldPaging.pageSize }
    : ownPagination;
  // The latest held values, for updaters that run before the next render.
  const held = useRef({ sorting, pagination, onSortChange, onPagingChange });
  held.current = { sorting, pagination, onSortChange, onPagingChange };
  const setSorting = useCallback((next: Updater<SortingState>) => {
    const { sorting: now, onSortChange: report } = held.current;
    if (!report) return setOwnSorting(next);
    const value = typeof next === "function" ? next(now) : next;
    held.current.sorting = value;
    report(fromSorting(value));
  }, []);
  const setPagination = useCallback((next: Updater<PaginationState>) => {
    const { pagination: now, onPagingChange: report } = held.current;
    if (!report) return setOwnPagination(next);
    const value = typeof next === "function" ? next(now) : next;
    held.current.pagination = value;
    report({ page: value.pageIndex + 1, pageSize: value.pageSize });
  }, []);
  const [rowSelection, setRowSelection] = useState<RowSelectionState>({});
  const needle = !query.trim() ? "" : (trimSearch ? query.trim() : query).toLowerCase();

  const columns = useMemo<ColumnDef<T>[]>(
    () => [
      // The table runs the search only over columns: a list without sortable
      // columns still needs one for it.
      { id: SEARCH_COLUMN, accessorFn: () => "", enableSorting: false },
      ...sortKeys.map((key): ColumnDef<T> => ({
        id: key,
        accessorFn: (item: T) => sortable(valueOf(item, key)),
        sortUndefined: "last",
        sortingFn: (a, b, id) => {
          const va = a.getValue<string | number>(id);
          const vb = b.getValue<string | number>(id);
          if (typeof va === "string" && typeof vb === "string") return collate(va, vb);
          return Number(va) - Number(vb);
        },
      })),
    ],
    [sortKeys, valueOf],
  );

  const table = useReactTable<T>({
    data: items as T[],
    columns,
    getRowId: (item) => getId(item),
    state: { sorting, pagination, rowSelection, globalFilter: needle },
    onSortingChange: setSorting,
    onPaginationChange: setPagination,
    onRowSelectionChange: setRowSelection,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    globalFilterFn: (row, _column, text: string) => !text || !matches || matches(row.original, text),
    // The search holds every item whatever its column values.
    getColumnCanGlobalFilter: () => true,
    autoResetPageIndex: false,
    enableSortingRemoval: true,
    sortDescFirst: false,
  });

  const pages = Math.max(1, table.getPageCount());
  const pageIndex = Math.min(pagination.pageIndex, pages - 1);
  // A list that shrank under the page (an archive, a refresh) shows its last page.
  useEffect(() => {
    if (pageIndex !== pagination.pageIndex) setPagination((p) => ({ ...p, pageIndex }));
  }, [pageIndex, pagination.pageIndex, setPagination]);

  const sortedRows = table.getPrePaginationRowModel().rows;
  const shown = useMemo(() => sortedRows.map((r) => r.original), [sortedRows]);
  const pageRows = shown.slice(pageIndex * pagination.pageSize, (pageIndex + 1) * pagination.pageSize);

  const present = useMemo(() => new Set(items.map(getId)), [items, getId]);
  const selected = useMemo(
    () => new Set(Object.keys(rowSelection).filter((id) => rowSelection[id] && present.has(id))),
    [rowSelection, present],
  );
  const selectedOnPage = pageRows.filter((item) => selected.has(getId(item))).length;
  const selectedShown = shown.filter((item) => selected.has(getId(item))).length;

  const sort: SortState = heldSort ?? fromSorting(sorting);
  const setSort = useCallback((next: SortState) => setSorting(toSorting(next)), [setSorting]);

  return {
    query,
    setQuery: (text) => {
      setQueryText(text);
      setPagination((p) => ({ ...p, pageIndex: 0 }));
    },
    needle,
    sort,
    setSort,
    toggleSort: (key) => setSort(nextSort(sort, key)),
    shown,
    pageItems: pageRows,
    page: pageIndex + 1,
    pages,
    setPage: (page) => setPagination((p) => ({ ...p, pageIndex: Math.max(0, page - 1) })),
    pageSize: pagination.pageSize,
    setPageSize: (size) => setPagination({ pageIndex: 0, pageSize: size }),
    selected,
    isSelected: (id) => selected.has(id),
    setSelected: (id, on) =>
      setRowSelection((s) => {
        const next = { ...s };
        if (on) next[id] = true;
        else delete next[id];
        return next;
      }),
    selectPage: (on) => setRowSelection(on ? Object.fromEntries(pageRows.map((item) => [getId(item), true])) : {}),
    selectShown: (on) => setRowSelection(on ? Object.fromEntries(shown.map((item) => [getId(item), true])) : {}),
    clearSelection: () => setRowSelection({}),
    allOnPageSelected: pageRows.length > 0 && selectedOnPage === pageRows.length,
    someOnPageSelected: selectedOnPage > 0,
    allShownSelected: shown.length > 0 && selectedShown === shown.length,
    selectedShown,
  };
}
