// The new-folder dialog, hosted by the signed-in frame and opened from its create menu.
import { useState } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { FormDialog } from "@shell/feedback/FormDialog";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { createLogger } from "@shell/lib/logger";
import { useFolderStore } from "../sessions/folderStore";

const log = createLogger("CreateFolderDialog");

/** Its id among the frame's dialogs. */
export const CREATE_FOLDER_DIALOG = "create-folder";

export function CreateFolderDialog({
  open,
  onOpenChange,
  locked,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  locked: boolean;
}) {
  const { t } = useTranslation();
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const title = name.trim();
  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) setName("");
        onOpenChange(next);
      }}
      title={t("folder.createTitle")}
      description={t("folder.createDescription")}
      submitLabel={t("common.create")}
      loadingLabel={t("common.creating")}
      loading={busy}
      submitDisabled={!title || locked}
      dismissalLocked={locked}
      onSubmit={(event) => {
        event.preventDefault();
        if (!title || locked) return;
        setBusy(true);
        useFolderStore
          .getState()
          .createFolder(title, false)
          .then(() => {
            toast.success(t("toast.folderCreated"));
            setName("");
            onOpenChange(false);
          })
          .catch((err: unknown) => {
            log.warn("Failed to create folder", err);
            toast.error(t("folder.createError"));
          })
          .finally(() => setBusy(false));
      }}
    >
      <Label htmlFor="new-folder-name">{t("folder.folderName")}</Label>
      <Input
        id="new-folder-name"
        value={name}
        placeholder={t("folder.folderPlaceholder")}
        onChange={(e) => setName(e.target.value)}
      />
    </FormDialog>
  );
}
