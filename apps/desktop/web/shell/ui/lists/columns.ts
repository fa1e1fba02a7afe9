// Table columns of the library views.

export interface LibraryColumn {
  /** Translation key of the header label. */
  labelKey: string;
  /** The column key the host's sort uses. */
  key: string;
  /** Width and the viewport width from which the column shows; the cells use the same. */
  className?: string;
  sortable?: boolean;
}

/** The session table's columns between the selection spacer and the actions column. */
export const SESSION_COLUMNS: readonly LibraryColumn[] = Object.freeze([
  { key: "name", labelKey: "dashboard.name", className: "w-full", sortable: true },
  { key: "notesStatus", labelKey: "dashboard.notesStatus", className: "hidden w-36 md:table-cell", sortable: true },
  { key: "files", labelKey: "dashboard.supplementaryFiles", className: "hidden w-48 md:table-cell", sortable: true },
  { key: "created", labelKey: "dashboard.created", className: "hidden w-40 sm:table-cell", sortable: true },
]);
