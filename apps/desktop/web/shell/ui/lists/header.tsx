// What a sortable column header shows: icon, hint and sort state.
import { ArrowDownIcon, ArrowUpDownIcon, ArrowUpIcon } from "lucide-react";
import type { SortState } from "./sort";

const isOn = (sort: SortState | undefined, key: string) => !!sort && sort.key === key && sort.direction !== null;

export function sortIcon(sort: SortState | undefined, key: string) {
  if (isOn(sort, key) && sort!.direction === "asc") return <ArrowUpIcon size={12} aria-hidden="true" data-sort="asc" />;
  if (isOn(sort, key) && sort!.direction === "desc")
    return <ArrowDownIcon size={12} aria-hidden="true" data-sort="desc" />;
  return <ArrowUpDownIcon size={12} aria-hidden="true" className="opacity-40" data-sort="none" />;
}

/** What the next click does, in English. */
export function sortHint(sort: SortState | undefined, key: string, label: string): string {
  if (isOn(sort, key) && sort!.direction === "asc") return `Sort ${label} descending`;
  if (isOn(sort, key) && sort!.direction === "desc") return `Clear ${label} sort`;
  return `Sort by ${label}`;
}

export function ariaSortValue(sort: SortState | undefined, key: string): "ascending" | "descending" | "none" {
  if (isOn(sort, key)) return sort!.direction === "asc" ? "ascending" : "descending";
  return "none";
}
