// The side panel of the sharing dialogs: the chosen people, further pages of a
// long access list, and the spreadsheet invitation.
import { lazy, Suspense, useEffect, useId, useRef, useState } from "react";
import { FileSpreadsheetIcon, LoaderCircleIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { cn } from "@shell/lib/cn";
import { useWindowedRows } from "@shell/ui/lists/windowed";
import type { Student } from "../../data/library/people";
import type { InviteOperation } from "./InviteUserDialog";
import { fullName, type PersonRecord } from "./pendingGrants";
import { useSentinel } from "./useSentinel";

// The spreadsheet dialog and its reader load when first opened.
const BulkInviteDialog = lazy(() => import("./BulkInviteDialog").then((m) => ({ default: m.BulkInviteDialog })));

// One line of text-sm with py-2, and the row's top border.
const ROW_HEIGHT = 37;

export interface SelectedPeoplePanelProps {
  users: readonly PersonRecord[];
  onRemove(userId: string): void;
  onStudentsAdded(students: Student[]): void;
  onInvite?: InviteOperation;
  bulkOpen: boolean;
  onBulkOpenChange(open: boolean): void;
  expanded?: boolean;
  contentVisible?: boolean;
  noun?: "user" | "collaborator";
  totalCount?: number;
  hasMore?: boolean;
  autoLoadMore?: boolean;
  isLoadingMore?: boolean;
  onLoadMore?: () => void;
}

export function SelectedPeoplePanel({
  users,
  onRemove,
  onStudentsAdded,
  onInvite,
  bulkOpen,
  onBulkOpenChange,
  expanded = true,
  contentVisible = true,
  noun = "user",
  totalCount,
  hasMore = false,
  autoLoadMore,
  isLoadingMore = false,
  onLoadMore,
}: SelectedPeoplePanelProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const total = totalCount ?? users.length;
  const autoLoad = autoLoadMore ?? hasMore;
  const scrollRef = useRef<HTMLDivElement>(null);
  const markerRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const rows = useWindowedRows({ count: users.length, scroller: scrollRef, rowHeight: ROW_HEIGHT });
  const [buttonFocused, setButtonFocused] = useState(false);
  const [buttonLoad, setButtonLoad] = useState(false);
  const [bulkMounted, setBulkMounted] = useState(bulkOpen);
  if (bulkOpen && !bulkMounted) setBulkMounted(true);

  useEffect(() => {
    if (!isLoadingMore) setButtonLoad(false);
  }, [isLoadingMore]);

  // The button goes away with the last page; the focus must not fall to the page.
  const hadFocus = useRef(false);
  hadFocus.current = buttonFocused;
  useEffect(() => {
    if (!hasMore && hadFocus.current) {
      setButtonFocused(false);
      scrollRef.current?.focus();
    }
  }, [hasMore]);

  const footer = onLoadMore !== undefined && hasMore;
  useSentinel(markerRef, scrollRef, footer && autoLoad && !isLoadingMore, () => onLoadMore?.(), [
    onLoadMore,
    isLoadingMore,
    autoLoad,
  ]);

  const collaborator = noun === "collaborator";
  const title = t(collaborator ? "folder.share.selectedPanelTitleCollaborators" : "folder.share.selectedPanelTitle", {
    count: total,
  });
  const empty = t(collaborator ? "folder.share.selectedPanelEmptyCollaborators" : "folder.share.selectedPanelEmpty");

  return (
    <aside
      aria-labelledby={titleId}
      className={cn(
        "overflow-hidden rounded-xl bg-card ring-foreground/10 transition-[width,padding] duration-300 ease-out",
        expanded ? "w-full p-5 ring-1 sm:w-[40rem] sm:p-6" : "w-0 p-0",
      )}
    >
      <div
        className={cn(
          "flex flex-col gap-4 transition-opacity duration-200 sm:min-w-[35rem]",
          contentVisible ? "opacity-100" : "opacity-0",
        )}
      >
        <div className="flex items-center justify-between gap-3">
          <h3 id={titleId} className="font-heading text-base font-semibold">
            {title}
          </h3>
          {onInvite ? (
            <Button type="button" variant="outline" size="sm" onClick={() => onBulkOpenChange(true)}>
              <FileSpreadsheetIcon className="size-4" aria-hidden="true" />
              {t("folder.share.bulkInviteButton")}
            </Button>
          ) : null}
        </div>
        <div ref={scrollRef} tabIndex={-1} className="h-96 overflow-y-auto rounded-md border outline-none">
          <table className="w-full table-fixed text-sm">
            <colgroup>
              <col className="w-[24%]" />
              <col className="w-[24%]" />
              <col />
              <col className="w-8" />
            </colgroup>
            <thead className="sticky top-0 z-10 bg-card text-left text-xs text-muted-foreground">
              <tr>
                <th className="truncate px-3 py-2 font-medium">{t("folder.share.inviteFirstName")}</th>
                <th className="truncate px-3 py-2 font-medium">{t("folder.share.inviteLastName")}</th>
                <th className="truncate px-3 py-2 font-medium">{t("folder.share.inviteEmail")}</th>
                <th className="px-1 py-2">
                  <span className="sr-only">{t("folder.share.removeColumn")}</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {users.length === 0 && !hasMore ? (
                <tr>
                  <td colSpan={4} className="px-3 py-6 text-center text-muted-foreground">
                    {empty}
                  </td>
                </tr>
              ) : (
                <>
                  {rows.before > 0 ? <tr aria-hidden="true" style={{ height: rows.before }} /> : null}
                  {rows.indexes.map((index) => {
                    const user = users[index]!;
                    return (
                      <tr
                        key={user.userId}
                        ref={rows.windowed ? rows.measure : undefined}
                        data-index={index}
                        className={cn(
                          "group border-t hover:bg-muted/50",
                          !rows.windowed && "[--cv-from-y:-0.5rem] motion-safe:animate-[cv-enter_300ms_ease-out]",
                        )}
                      >
                        <td className="truncate px-3 py-2">{user.firstName}</td>
                        <td className="truncate px-3 py-2">{user.lastName}</td>
                        <td className="truncate px-3 py-2 text-muted-foreground">{user.email}</td>
                        <td className="px-1 py-1">
                          <button
                            type="button"
                            aria-label={t("folder.share.removeFromSelection", { name: fullName(user) })}
                            className="flex size-6 items-center justify-center rounded-full text-muted-foreground opacity-0 group-hover:opacity-100 hover:bg-muted focus-visible:opacity-100"
                            onClick={() => onRemove(user.userId)}
                          >
                            <XIcon className="size-3.5" aria-hidden="true" />
                          </button>
                        </td>
                      </tr>
                    );
                  })}
                  {rows.after > 0 ? <tr aria-hidden="true" style={{ height: rows.after }} /> : null}
                </>
              )}
            </tbody>
          </table>
          {footer ? (
            <div className="flex flex-col items-center gap-1 p-3">
              {autoLoad ? <div ref={markerRef} aria-hidden="true" className="h-px w-full" /> : null}
              <Button
                ref={buttonRef}
                type="button"
                variant="ghost"
                size="sm"
                aria-busy={isLoadingMore || undefined}
                onFocus={() => setButtonFocused(true)}
                onBlur={() => setButtonFocused(false)}
                onClick={() => {
                  setButtonLoad(true);
                  onLoadMore?.();
                }}
              >
                {isLoadingMore ? <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" /> : null}
                {t("folder.share.loadMore")}
              </Button>
            </div>
          ) : null}
        </div>
        {onLoadMore !== undefined ? (
          <p role="status" aria-live="polite" className="sr-only">
            {buttonLoad && isLoadingMore
              ? t("folder.share.loadingMore")
              : t("folder.share.loadedCount", { loaded: users.length, total })}
          </p>
        ) : null}
      </div>
      {onInvite && bulkMounted ? (
        <Suspense fallback={null}>
          <BulkInviteDialog
            open={bulkOpen}
            onOpenChange={onBulkOpenChange}
            onInvite={onInvite}
            onStudentsAdded={onStudentsAdded}
          />
        </Suspense>
      ) : null}
    </aside>
  );
}
