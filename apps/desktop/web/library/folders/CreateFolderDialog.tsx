// Names a new folder and, for instructors, chooses who gets access once it exists.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AlertTriangleIcon, FolderPlusIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { FormDialog } from "@shell/feedback/FormDialog";
import { toast } from "@shell/feedback/Toaster";
import { Switch } from "@shell/ui/switch";
import { cn } from "@shell/lib/cn";
import { createLogger } from "@shell/lib/logger";
import type { Student } from "../../data/library/people";
import type { InviteOperation } from "../sharing/InviteUserDialog";
import { PeoplePicker, type PeopleSearch } from "../sharing/PeoplePicker";
import { SelectedPeoplePanel } from "../sharing/SelectedPeoplePanel";
import {
  addUnknownUsers,
  appendPending,
  panelUsers,
  storeUsers,
  withoutUser,
  type AccessEntry,
  type KnownUsers,
} from "../sharing/pendingGrants";
import { usePanelStage } from "../sharing/usePanelStage";
import { FolderNameField } from "./FolderNameField";

const log = createLogger("CreateFolderDialog");

export interface CreateFolderDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onConfirm(title: string, shared: boolean, pendingGrants: AccessEntry[]): Promise<unknown>;
  submitLocked?: boolean;
  dismissalLocked?: boolean;
  isInstructor?: boolean;
  defaultShared?: boolean;
  onSearch?: PeopleSearch;
  onInviteStudents?: InviteOperation;
}

type Confirmation = "dismiss" | "untoggle";

const EMPTY_KNOWN: KnownUsers = new Map();

export function CreateFolderDialog({
  open,
  onOpenChange,
  onConfirm,
  submitLocked = false,
  dismissalLocked = false,
  isInstructor = false,
  defaultShared = false,
  onSearch,
  onInviteStudents,
}: CreateFolderDialogProps) {
  const { t } = useTranslation();
  const [name, setName] = useState("");
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [shared, setShared] = useState(false);
  const [pending, setPending] = useState<AccessEntry[]>([]);
  const [known, setKnown] = useState<KnownUsers>(EMPTY_KNOWN);
  const [bulkOpen, setBulkOpen] = useState(false);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [lastConfirmation, setLastConfirmation] = useState<Confirmation>("untoggle");
  const sharing = isInstructor && onSearch !== undefined;
  const step = usePanelStage(sharing && shared);

  useEffect(() => {
    if (open) setShared(defaultShared);
  }, [open, defaultShared]);

  const reset = () => {
    setName("");
    setError(null);
    setShared(false);
    setPending([]);
    setKnown(EMPTY_KNOWN);
    setBulkOpen(false);
    setConfirmation(null);
  };

  const ask = (kind: Confirmation) => {
    setConfirmation(kind);
    setLastConfirmation(kind);
  };

  const requestOpenChange = (next: boolean) => {
    if (next) return onOpenChange(true);
    if (sharing && shared && pending.length > 0) return ask("dismiss");
    reset();
    onOpenChange(false);
  };

  // The switch value the confirmation receives without a sharing section.
  const latest = useRef({ pending, shared });
  latest.current = { pending, shared };

  const submit = async () => {
    const title = name.trim();
    if (title === "") return setError(t("folder.folderNameRequired"));
    if (submitLocked) return;
    setError(null);
    setCreating(true);
    try {
      await onConfirm(title, latest.current.shared, sharing ? latest.current.pending : []);
      setName("");
      setShared(false);
      setPending([]);
      setKnown(EMPTY_KNOWN);
      onOpenChange(false);
      toast.success(t("toast.folderCreated"));
    } catch (err) {
      log.warn("Failed to create folder", err);
      setError(t("folder.createError"));
      toast.error(t("toast.folderCreateFailed"));
    } finally {
      setCreating(false);
    }
  };

  const onUsersResolved = useCallback((users: Student[]) => setKnown((k) => addUnknownUsers(k, users)), []);
  const onStudentsAdded = useCallback((students: Student[]) => {
    setKnown((k) => storeUsers(k, students));
    setPending((p) =>
      appendPending(
        p,
        students.map((s) => s.userId),
      ),
    );
  }, []);
  const users = useMemo(() => panelUsers(pending, known), [pending, known]);

  const confirmTexts =
    lastConfirmation === "dismiss"
      ? {
          title: t("folder.share.dismissTitle"),
          description: t("folder.share.dismissWarning"),
          confirm: t("folder.share.dismissConfirm"),
        }
      : {
          title: t("folder.share.unshareTitle"),
          description: t("folder.share.unshareWarning"),
          confirm: t("folder.share.unshareConfirm"),
        };

  return (
    <>
      <FormDialog
        open={open}
        onOpenChange={requestOpenChange}
        icon={FolderPlusIcon}
        title={t("folder.createTitle")}
        description={t("folder.createDescription")}
        submitLabel={t("common.create")}
        loadingLabel={t("common.creating")}
        loading={creating}
        submitDisabled={name.trim() === "" || submitLocked}
        dismissalLocked={dismissalLocked}
        sidePanelLayout={sharing}
        maxWidth={sharing ? (step >= 2 ? "sm:max-w-[72rem]" : "sm:max-w-[32rem]") : undefined}
        contentAttributes={{ "data-tour": "folder-dialog", "data-testid": "create-folder-dialog" }}
        cancelAttributes={{ "data-tour": "folder-dialog-cancel" }}
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
        sidePanel={
          sharing ? (
            <SelectedPeoplePanel
              users={users}
              onRemove={(userId) => setPending((p) => withoutUser(p, userId))}
              onStudentsAdded={onStudentsAdded}
              onInvite={onInviteStudents}
              bulkOpen={bulkOpen}
              onBulkOpenChange={setBulkOpen}
              expanded={step >= 2}
              contentVisible={step >= 3}
            />
          ) : undefined
        }
      >
        <FolderNameField
          id="new-folder-name"
          label={
            <>
              {t("folder.folderName")} <span className="font-normal lowercase italic">({t("folder.required")})</span>
            </>
          }
          value={name}
          onChange={setName}
          error={error}
          placeholder={t("folder.folderPlaceholder")}
          disabled={creating}
        />
        {sharing ? (
          <div className="flex flex-col gap-3">
            <label className="flex items-center gap-3 text-sm">
              <Switch
                checked={shared}
                onCheckedChange={(on) => {
                  if (on) setShared(true);
                  else if (pending.length === 0) setShared(false);
                  else ask("untoggle");
                }}
              />
              {t("folder.share.makeShareable")}
            </label>
            <div
              data-testid="folder-share-section"
              data-step={step}
              className={cn(
                "grid transition-[grid-template-rows] duration-300 ease-out",
                step >= 1 ? "grid-rows-[1fr]" : "grid-rows-[0fr]",
              )}
            >
              <div className={cn("min-h-0", step < 2 && "overflow-hidden")}>
                {step >= 1 && onSearch ? (
                  <PeoplePicker
                    pendingGrants={pending}
                    onPendingGrantsChange={setPending}
                    compact
                    onUsersResolved={onUsersResolved}
                    onSearch={onSearch}
                    onInviteStudents={onInviteStudents}
                  />
                ) : null}
              </div>
            </div>
          </div>
        ) : null}
      </FormDialog>
      <ConfirmDialog
        open={confirmation !== null}
        onOpenChange={(next) => {
          if (!next) setConfirmation(null);
        }}
        icon={AlertTriangleIcon}
        title={confirmTexts.title}
        description={confirmTexts.description}
        cancelLabel={t("folder.share.cancel")}
        confirmLabel={confirmTexts.confirm}
        confirmVariant="destructive"
        onConfirm={() => {
          if (confirmation === "dismiss") {
            reset();
            onOpenChange(false);
          } else {
            setShared(false);
            setPending([]);
            setConfirmation(null);
          }
        }}
      />
    </>
  );
}
