// The sort and search model every library list shares.
import { useCallback, useState } from "react";

export type SortDirection = "asc" | "desc";
export interface SortState {
  key: string;
  direction: SortDirection | null;
}
export const noSort: SortState = Object.freeze({ key: "", direction: null }) as SortState;

export interface ServerOrder {
  orderBy: "title" | "createdAt";
  order: SortDirection;
}

/** The only columns the service can order search results by. */
export const serverSortKeys: Readonly<Record<string, ServerOrder["orderBy"]>> = Object.freeze({
  name: "title",
  created: "createdAt",
});

export const perPageOptions = [5, 10, 20, 50] as const;

export type SearchMode = "list" | "pending" | "failed" | "results";

export type SortValue = string | number | null;
export type ValueOf<T> = (item: T, key: string) => SortValue;

/** The three-state cycle: ascending, descending, unsorted; another column starts ascending. */
export function nextSort(sort: SortState | undefined, key: string): SortState {
  if (sort && sort.key === key) {
    if (sort.direction === "asc") return { key, direction: "desc" };
    if (sort.direction === "desc") return noSort;
  }
  return { key, direction: "asc" };
}

export function useSortState(
  initialKey = "",
  initialDirection: SortDirection | null = null,
): [SortState, (key: string) => void] {
  const [sort, setSort] = useState<SortState>(() =>
    initialKey && initialDirection ? { key: initialKey, direction: initialDirection } : noSort,
  );
  const toggle = useCallback((key: string) => setSort((s) => nextSort(s, key)), []);
  return [sort, toggle];
}

export const isServerSortable = (key: string): boolean => Object.prototype.hasOwnProperty.call(serverSortKeys, key);

export function toServerOrder(sort: SortState): ServerOrder | null {
  if (!sort.key || !sort.direction || !isServerSortable(sort.key)) return null;
  return { orderBy: serverSortKeys[sort.key]!, order: sort.direction };
}

/** While searching only a sort the service can apply shows. */
export function effectiveSort(sort: SortState, isSearching: boolean): SortState {
  if (!isSearching) return sort;
  return toServerOrder(sort) ? sort : noSort;
}

// One collator for every text comparison, in the platform's default locale.
let collator: Intl.Collator | null = null;
const collate = (a: string, b: string) => (collator ??= new Intl.Collator()).compare(a, b);

/** A finite number, text, or null; NaN (an unparseable date) counts as no value. */
const normalise = (v: SortValue): SortValue => (typeof v === "number" && !Number.isFinite(v) ? null : v);

/** A stable sort of a copy; without a sort the very input list comes back. */
export function sortItems<T>(items: readonly T[], sort: SortState, valueOf: ValueOf<T>): readonly T[] {
  if (!sort.direction || !sort.key) return items;
  const key = sort.key;
  const sign = sort.direction === "desc" ? -1 : 1;
  const keyed = items.map((item, index) => ({ item, index, value: normalise(valueOf(item, key)) }));
  keyed.sort((a, b) => {
    const va = a.value;
    const vb = b.value;
    let result: number;
    if (va === null && vb === null) result = 0;
    else if (va === null) return 1;
    else if (vb === null) return -1;
    else if (typeof va === "string" && typeof vb === "string") result = sign * collate(va, vb);
    else result = sign * (Number(va) - Number(vb));
    return result || a.index - b.index;
  });
  return keyed.map((k) => k.item);
}

/** Milliseconds of a timestamp, or null when it is empty or unparseable. */
export function timeValue(text: string | null | undefined): number | null {
  if (!text) return null;
  const t = Date.parse(text);
  return Number.isNaN(t) ? null : t;
}

export function searchMode({
  isSearching,
  searchResults,
  searchFailed,
}: {
  isSearching: boolean;
  searchResults: readonly unknown[] | null;
  searchFailed: boolean;
}): SearchMode {
  if (!isSearching) return "list";
  if (searchResults) return "results";
  return searchFailed ? "failed" : "pending";
}

/** Folders whose title holds the query, or that the last session search named. */
export function filterFoldersForSearch<F extends { title: string; remoteId: string | null }>(
  folders: readonly F[],
  query: string,
  matchingFolderIds: readonly string[],
): F[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...folders];
  const matching = new Set(matchingFolderIds);
  return folders.filter((f) => f.title.toLowerCase().includes(q) || (f.remoteId !== null && matching.has(f.remoteId)));
}
