import { PaginationBar } from "@shell/ui/lists/bars";
import type { Pagination } from "../../data/sessions/types";

interface ServedPagesFooterProps {
  searching: boolean;
  searchPage: number;
  searchPagination: Pagination | null;
  sessionsPage: number;
  sessionsPagination: Pagination | null;
  perPage: number;
  showTotal?: boolean;
  onSearchPageChange(page: number): void;
  onSessionsPageChange(page: number): void;
  onPerPageChange(perPage: number): void;
}

/** The footer of a session list the service pages: the search's pages while searching (only past one page), else the list's. */
export function ServedPagesFooter(props: ServedPagesFooterProps) {
  const { searching, perPage, showTotal, onPerPageChange } = props;
  const pages = searching ? props.searchPagination : props.sessionsPagination;
  if (!pages || (searching && pages.total <= perPage)) return null;
  return (
    <PaginationBar
      page={searching ? props.searchPage : props.sessionsPage}
      totalPages={Math.max(1, pages.lastPage)}
      totalCount={pages.total}
      perPage={perPage}
      showTotal={showTotal}
      onPageChange={searching ? props.onSearchPageChange : props.onSessionsPageChange}
      onPerPageChange={onPerPageChange}
    />
  );
}
