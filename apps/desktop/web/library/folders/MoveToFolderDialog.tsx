// Picks the destination folder of the selected sessions.
import { useState } from "react";
import { FolderInputIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { toast } from "@shell/feedback/Toaster";
import { Button } from "@shell/ui/button";
import { createLogger } from "@shell/lib/logger";
import type { LocalFolder } from "../../data/library/folders";

const log = createLogger("MoveToFolderDialog");

export interface MoveToFolderDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  folders: readonly Pick<LocalFolder, "localId" | "title">[];
  sessionCount: number;
  onConfirm(folderLocalId: string): Promise<unknown>;
  onCreateFolder(): void;
}

export function MoveToFolderDialog({
  open,
  onOpenChange,
  folders,
  sessionCount,
  onConfirm,
  onCreateFolder,
}: MoveToFolderDialogProps) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState("");
  const [moving, setMoving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const close = () => {
    setChosen("");
    setError(null);
    onOpenChange(false);
  };

  const move = async () => {
    if (!chosen) return;
    setError(null);
    setMoving(true);
    try {
      await onConfirm(chosen);
      close();
      toast.success(t("toast.sessionsMovedDialog"));
    } catch (err) {
      log.warn("Failed to move sessions to folder", err);
      setError(t("folder.moveError"));
      toast.error(t("toast.sessionsMoveDialogFailed"));
    } finally {
      setMoving(false);
    }
  };

  const count = sessionCount === 1 ? "1 session" : `${sessionCount} sessions`;
  const hasFolders = folders.length > 0;
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      icon={FolderInputIcon}
      title={t("folder.moveToFolder")}
      description={`Move ${count} to a folder.`}
      cancelLabel={hasFolders ? "Cancel" : null}
      confirmLabel="Move"
      loadingLabel="Moving…"
      loading={moving}
      confirmDisabled={!chosen}
      onConfirm={hasFolders ? () => void move() : undefined}
    >
      {hasFolders ? (
        <div className="flex flex-col gap-2">
          <label htmlFor="move-destination" className="text-sm font-medium">
            {t("folder.destinationFolder")}
          </label>
          <select
            id="move-destination"
            className="h-11 rounded-md border border-input bg-input/20 px-3 text-sm"
            value={chosen}
            disabled={moving}
            onChange={(e) => setChosen(e.target.value)}
          >
            <option value="" disabled>
              {t("folder.selectAFolder")}
            </option>
            {folders.map((f) => (
              <option key={f.localId} value={f.localId}>
                {f.title}
              </option>
            ))}
          </select>
          {error ? (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          ) : null}
        </div>
      ) : (
        <div className="flex flex-col items-start gap-3">
          <p className="text-sm text-muted-foreground">{t("folder.noFolders")}</p>
          <Button
            type="button"
            onClick={() => {
              close();
              onCreateFolder();
            }}
          >
            Create folder
          </Button>
        </div>
      )}
    </ConfirmDialog>
  );
}
