// A folder as a table row or a grid card: rights, owner chips, menu, selection
// and drop target.
import * as React from "react";
import {
  ArchiveIcon,
  CalendarIcon,
  ExternalLinkIcon,
  FolderIcon,
  FolderOpenIcon,
  LayersIcon,
  MicIcon,
  PencilIcon,
  UsersIcon,
} from "lucide-react";
import { focusRing } from "@shell/config/constants";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDateTime, useDateFormat } from "@shell/lib/format";
import { getInitials } from "@shell/lib/people";
import { IconTile } from "@shell/ui/icon-tile";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { ItemMenu, MenuDivider, MenuEntry, MenuTitle } from "@shell/ui/lists/itemMenu";
import type { LibraryView } from "@shell/ui/lists/sections";
import type { LocalFolder } from "../../data/library/folders";
import {
  CardCheckbox,
  RowLeadCell,
  SelectionCell,
  SelectionCheckbox,
  rowCellClass,
  spacerCellClass,
  trailCellEdgeClass,
  useRowKeyboard,
} from "@shell/ui/lists/rowKit";

export interface FolderRights {
  canRecord: boolean;
  canManage: boolean;
}

export function folderRights(folder: Pick<LocalFolder, "myAccessRole"> | null | undefined): FolderRights {
  switch (folder?.myAccessRole) {
    case "owner":
      return { canRecord: true, canManage: true };
    case "author":
      return { canRecord: true, canManage: false };
    default:
      return { canRecord: false, canManage: false };
  }
}

export const ownerAvatarLimit = 5;

/** The creation date shown: the service's, else the local one. */
export const folderCreatedAt = (f: Pick<LocalFolder, "remoteCreatedAt" | "localCreatedAt">): string =>
  f.remoteCreatedAt || f.localCreatedAt;

export function rowOwners(folder: LocalFolder, currentUserName?: string): string[] {
  if (folder.authors.length > 0) return folder.authors;
  if (folder.sharedBy) return [folder.sharedBy];
  return currentUserName ? [currentUserName] : [];
}

export function cardOwners(folder: LocalFolder): string[] {
  if (!folder.remoteIsShared || !folder.sharedBy) return [];
  return folder.authors.length > 0 ? folder.authors : [folder.sharedBy];
}

export function OwnerAvatars({ names }: { names: readonly string[] }) {
  const { t } = useTranslation();
  if (names.length === 0) return null;
  const shown = names.slice(0, ownerAvatarLimit);
  const rest = names.slice(ownerAvatarLimit);
  const chip = cn(
    "relative inline-flex size-7 cursor-default items-center justify-center rounded-full border-2 border-card text-[0.625rem] font-semibold not-first:-ml-2",
    focusRing,
  );
  return (
    <TooltipProvider delayDuration={200}>
      <div role="group" aria-label={names.join(", ")} className="flex items-center">
        {shown.map((name, i) => (
          <Tooltip key={`${i}-${name}`}>
            <TooltipTrigger asChild>
              <button
                type="button"
                tabIndex={-1}
                aria-label={name}
                className={cn(chip, "bg-primary text-primary-foreground")}
                onClick={(e) => e.stopPropagation()}
              >
                {/* Drawn initials, not text: the button's name is the whole name. */}
                <span
                  aria-hidden="true"
                  data-initials={getInitials(name)}
                  className="before:content-[attr(data-initials)]"
                />
              </button>
            </TooltipTrigger>
            <TooltipContent>{name}</TooltipContent>
          </Tooltip>
        ))}
        {rest.length > 0 ? (
          <Tooltip>
            <TooltipTrigger asChild>
              <button
                type="button"
                tabIndex={-1}
                aria-label={rest.join(", ")}
                className={cn(chip, "bg-muted text-muted-foreground")}
                onClick={(e) => e.stopPropagation()}
              >
                <span aria-hidden="true">+</span>
              </button>
            </TooltipTrigger>
            <TooltipContent>{t("folder.moreOwners")}</TooltipContent>
          </Tooltip>
        ) : null}
      </div>
    </TooltipProvider>
  );
}

export interface FolderItemProps {
  folder: LocalFolder;
  sessionCount: number;
  selected: boolean;
  onSelectChange: (checked: boolean) => void;
  onDrop: (folderLocalId: string) => void;
  onClick: (folderLocalId: string) => void;
  onOpen: (folderLocalId: string) => void;
  onArchive: (folderLocalId: string) => void;
  onRename: (folderLocalId: string) => void;
  onRecord?: (folderLocalId: string) => void;
  onRecordLocally?: (folderLocalId: string) => void;
  onShare?: (folderLocalId: string) => void;
  selectDisabled?: boolean;
  isReadOnly?: boolean;
}

export interface FolderRowProps extends FolderItemProps {
  showRecordAction?: boolean;
  currentUserName?: string;
}

function FolderGlyph({ shared }: { shared: boolean }) {
  return shared ? <FolderOpenIcon aria-hidden="true" /> : <FolderIcon aria-hidden="true" />;
}
const tileTint = (shared: boolean) =>
  shared ? "bg-status-success-subtle text-status-success-foreground" : "bg-folder-icon-bg text-folder-icon";

/** Drag-over state and the three drop handlers; a read-only item accepts nothing. */
function useFolderDrop(folderId: string, isReadOnly: boolean, onDrop: (id: string) => void) {
  const [dragOver, setDragOver] = React.useState(false);
  const handlers = {
    onDragOver: (e: React.DragEvent) => {
      // Prevented also when read-only, with no drop effect, so a dragged file is
      // never handed to the browser to open.
      e.preventDefault();
      if (isReadOnly) {
        if (e.dataTransfer) e.dataTransfer.dropEffect = "none";
        return;
      }
      setDragOver(true);
    },
    onDragLeave: () => {
      if (!isReadOnly) setDragOver(false);
    },
    onDrop: (e: React.DragEvent) => {
      e.preventDefault();
      setDragOver(false);
      if (!isReadOnly) onDrop(folderId);
    },
  };
  return { dragOver, handlers };
}

const stop = (e: React.SyntheticEvent) => e.stopPropagation();

function RecordButton({ onRecord, className }: { onRecord: () => void; className?: string }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-label={t("folder.recordInFolder")}
      onClick={(e) => {
        e.stopPropagation();
        onRecord();
      }}
      className={cn(
        "inline-flex items-center gap-1.5 rounded-md border border-primary/40 px-2 py-1 text-xs font-medium text-primary hover:bg-primary/10",
        focusRing,
        className,
      )}
    >
      <MicIcon className="size-3.5" aria-hidden="true" />
      {t("folder.recordInFolder")}
    </button>
  );
}

function FolderMenu({
  folder,
  variant,
  showRecordEntry,
  onOpen,
  onRename,
  onArchive,
  onRecord,
  onShare,
}: {
  folder: LocalFolder;
  variant: "row" | "card";
  showRecordEntry: boolean;
  onOpen: (id: string) => void;
  onRename: (id: string) => void;
  onArchive: (id: string) => void;
  onRecord?: (id: string) => void;
  onShare?: (id: string) => void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = React.useState(false);
  const { canManage } = folderRights(folder);
  const choose = (handler: ((id: string) => void) | undefined) => () => {
    setOpen(false);
    handler?.(folder.localId);
  };
  return (
    <ItemMenu
      title={folder.title}
      variant={variant}
      open={open}
      onOpenChange={setOpen}
      contentClassName={cn(
        "min-w-48 max-w-72",
        variant === "row" && "max-h-(--radix-popover-content-available-height) overflow-y-auto",
      )}
    >
      <MenuTitle>{folder.title}</MenuTitle>
      <MenuDivider />
      <MenuEntry icon={<ExternalLinkIcon aria-hidden="true" />} label={t("common.open")} onChoose={choose(onOpen)} />
      {showRecordEntry ? (
        <MenuEntry
          icon={<MicIcon aria-hidden="true" />}
          label={t("folder.recordInFolder")}
          onChoose={choose(onRecord)}
          className="md:hidden"
        />
      ) : null}
      {canManage ? (
        <MenuEntry icon={<PencilIcon aria-hidden="true" />} label={t("common.rename")} onChoose={choose(onRename)} />
      ) : null}
      {canManage && folder.remoteIsShared && onShare ? (
        <MenuEntry
          icon={<UsersIcon aria-hidden="true" />}
          label={t("folder.share.manageButton")}
          ariaLabel={t("folder.share.manageAriaLabel")}
          onChoose={choose(onShare)}
        />
      ) : null}
      {canManage ? (
        <>
          <MenuDivider />
          <MenuEntry
            icon={<ArchiveIcon aria-hidden="true" />}
            label={t("common.archive")}
            onChoose={choose(onArchive)}
          />
        </>
      ) : null}
    </ItemMenu>
  );
}

function SharedBadge({ compact }: { compact: boolean }) {
  const { t } = useTranslation();
  if (!compact) {
    return (
      <span className="inline-flex shrink-0 items-center rounded-full bg-status-success-subtle px-2 py-0.5 text-[0.6875rem] font-medium text-status-success-foreground">
        {t("folder.sharedStatus")}
      </span>
    );
  }
  // Below 451 px the pill shrinks to a dot; the text stays for screen readers.
  return (
    <span className="inline-flex shrink-0 items-center">
      <span aria-hidden="true" className="size-2 rounded-full bg-status-success xs:hidden" />
      <span className="sr-only xs:not-sr-only xs:rounded-full xs:bg-status-success-subtle xs:px-2 xs:py-0.5 xs:text-[0.6875rem] xs:font-medium xs:text-status-success-foreground">
        {t("folder.sharedStatus")}
      </span>
    </span>
  );
}

function useActivation(props: FolderItemProps, ref: React.RefObject<HTMLElement | null>) {
  const { folder, selected, isReadOnly = false, selectDisabled = false, onClick, onSelectChange } = props;
  const canToggle = !isReadOnly && !selectDisabled;
  return useRowKeyboard(ref, {
    onActivate: () => onClick(folder.localId),
    onToggleSelect: canToggle ? () => onSelectChange(!selected) : undefined,
  });
}

export function FolderRow(props: FolderRowProps) {
  const {
    folder,
    sessionCount,
    selected,
    isReadOnly = false,
    selectDisabled = false,
    showRecordAction = false,
    currentUserName,
  } = props;
  const { t } = useTranslation();
  useDateFormat();
  const ref = React.useRef<HTMLTableRowElement>(null);
  const keys = useActivation(props, ref);
  const { dragOver, handlers } = useFolderDrop(folder.localId, isReadOnly, props.onDrop);
  const shared = folder.remoteIsShared;
  const { canRecord } = folderRights(folder);
  const cell = rowCellClass({ selected, dragOver });
  const sharedRecord = shared && showRecordAction && canRecord && props.onRecord;
  return (
    <tr
      ref={ref}
      tabIndex={0}
      aria-label={`${folder.title} folder`}
      data-selected={selected || undefined}
      className={cn("group/row cursor-pointer outline-none", focusRing)}
      onClick={() => props.onClick(folder.localId)}
      {...keys}
      {...handlers}
    >
      <td className={spacerCellClass} onClick={stop} />
      <RowLeadCell
        selected={selected}
        dragOver={dragOver}
        cellClassName="w-full max-w-0 min-w-40"
        icon={<FolderGlyph shared={shared} />}
        iconClassName={tileTint(shared)}
        selection={
          isReadOnly ? undefined : (
            <SelectionCell
              checkbox={
                <SelectionCheckbox
                  checked={selected}
                  disabled={selectDisabled}
                  onCheckedChange={props.onSelectChange}
                  ariaLabel={t("dashboard.selectFolder", { title: folder.title })}
                />
              }
            />
          )
        }
      >
        <span className="max-w-40 min-w-0 truncate font-medium xs:max-w-none">{folder.title}</span>
        {shared ? <SharedBadge compact /> : null}
      </RowLeadCell>
      {shared ? (
        <>
          <td className={cn(cell, "hidden w-44 @6xl:table-cell")}>
            <OwnerAvatars names={rowOwners(folder, currentUserName)} />
          </td>
          <td className={cn(cell, "hidden w-36 text-muted-foreground @5xl:table-cell")}>
            {t("dashboard.sharedWithCount", { count: folder.sharedWithCount ?? 0 })}
          </td>
          {showRecordAction ? (
            <td className={cn(cell, "hidden w-44 @2xl:table-cell")} onClick={sharedRecord ? stop : undefined}>
              {sharedRecord ? <RecordButton onRecord={() => props.onRecord!(folder.localId)} /> : null}
            </td>
          ) : null}
        </>
      ) : props.onRecordLocally ? (
        <td className={cn(cell, "w-36")} onClick={stop}>
          <RecordButton onRecord={() => props.onRecordLocally!(folder.localId)} />
        </td>
      ) : null}
      <td className={cn(cell, "hidden w-36 text-muted-foreground tabular-nums @xl:table-cell")}>
        {t("common.sessionCount", { count: sessionCount })}
      </td>
      <td className={cn(cell, "hidden w-40 text-muted-foreground tabular-nums @3xl:table-cell")}>
        {formatDateTime(folderCreatedAt(folder))}
      </td>
      <td className={cn(cell, trailCellEdgeClass, "w-14 text-right")} onClick={stop}>
        <FolderMenu
          folder={folder}
          variant="row"
          showRecordEntry={!!sharedRecord}
          onOpen={props.onOpen}
          onRename={props.onRename}
          onArchive={props.onArchive}
          onRecord={props.onRecord}
          onShare={props.onShare}
        />
      </td>
    </tr>
  );
}

export function FolderCard(props: FolderItemProps) {
  const { folder, sessionCount, selected, isReadOnly = false, selectDisabled = false } = props;
  const { t } = useTranslation();
  useDateFormat();
  const ref = React.useRef<HTMLDivElement>(null);
  const keys = useActivation(props, ref);
  const { dragOver, handlers } = useFolderDrop(folder.localId, isReadOnly, props.onDrop);
  const shared = folder.remoteIsShared;
  const { canRecord } = folderRights(folder);
  const owners = cardOwners(folder);
  const record = shared ? (canRecord ? props.onRecord : undefined) : props.onRecordLocally;
  return (
    <div
      ref={ref}
      role="gridcell"
      tabIndex={0}
      aria-label={`${folder.title} folder`}
      aria-selected={selected}
      className={cn(
        "group/card relative flex min-w-0 cursor-pointer flex-col gap-3 rounded-xl border bg-card p-4 text-card-foreground shadow-sm transition-colors outline-none",
        focusRing,
        dragOver
          ? "bg-primary/15 ring-2 ring-primary ring-inset"
          : selected
            ? "bg-card ring-1 ring-primary/30 ring-inset"
            : "hover:bg-muted/50 focus-within:bg-muted/50",
      )}
      onClick={() => props.onClick(folder.localId)}
      {...keys}
      {...handlers}
    >
      {isReadOnly ? null : (
        <CardCheckbox
          checked={selected}
          disabled={selectDisabled}
          ariaLabel={t("dashboard.selectFolder", { title: folder.title })}
          onCheckedChange={props.onSelectChange}
        />
      )}
      <div className="flex min-w-0 items-start gap-2 pl-3">
        <IconTile className={tileTint(shared)}>
          <FolderGlyph shared={shared} />
        </IconTile>
        <span className="mt-1.5 min-w-0 flex-1 truncate text-sm font-semibold">{folder.title}</span>
        <div className="flex shrink-0 flex-col items-end gap-1" onClick={stop}>
          {shared ? (
            <span
              aria-label={t("folder.sharedStatus")}
              className="rounded-full bg-status-success-subtle px-2 py-0.5 text-[0.6875rem] font-medium text-status-success-foreground"
            >
              {t("folder.sharedStatus")}
            </span>
          ) : null}
          <FolderMenu
            folder={folder}
            variant="card"
            showRecordEntry={false}
            onOpen={props.onOpen}
            onRename={props.onRename}
            onArchive={props.onArchive}
            onRecord={props.onRecord}
            onShare={props.onShare}
          />
        </div>
      </div>
      <div className="flex flex-col gap-1 text-xs text-muted-foreground [&_svg]:size-3.5">
        <span className="flex items-center gap-1.5 tabular-nums">
          <LayersIcon aria-hidden="true" />
          {t("common.sessionCount", { count: sessionCount })}
        </span>
        <span className="flex items-center gap-1.5 tabular-nums">
          <CalendarIcon aria-hidden="true" />
          {formatDateTime(folderCreatedAt(folder))}
        </span>
        {shared ? (
          <span className="flex items-center gap-1.5">
            <UsersIcon aria-hidden="true" />
            {t("dashboard.sharedWithCount", { count: folder.sharedWithCount ?? 0 })}
          </span>
        ) : null}
      </div>
      {owners.length > 0 ? <OwnerAvatars names={owners} /> : null}
      {record ? (
        <div onClick={stop}>
          <RecordButton onRecord={() => record(folder.localId)} />
        </div>
      ) : null}
    </div>
  );
}

/** One folder of a list, drawn as a table row or as a card as the list's view says. */
export function FolderItem({
  variant,
  showRecordAction,
  currentUserName,
  ...item
}: FolderRowProps & { variant: LibraryView }) {
  return variant === "grid" ? (
    <FolderCard {...item} />
  ) : (
    <FolderRow {...item} showRecordAction={showRecordAction} currentUserName={currentUserName} />
  );
}
