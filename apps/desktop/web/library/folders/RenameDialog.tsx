// Renames one folder or one session; the host's confirmation does the request.
import { useEffect, useState } from "react";
import { PencilIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { FormDialog } from "@shell/feedback/FormDialog";
import { toast } from "@shell/feedback/Toaster";
import { createLogger } from "@shell/lib/logger";
import { FolderNameField } from "./FolderNameField";

const log = createLogger("RenameDialog");

export interface RenameDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  currentName: string;
  itemType: "folder" | "session";
  onConfirm(name: string): Promise<unknown>;
}

export function RenameDialog({ open, onOpenChange, currentName, itemType, onConfirm }: RenameDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(currentName);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    setText(currentName);
    setError(null);
  }, [open, currentName]);

  const submit = async () => {
    const name = text.trim();
    if (name === "") return setError(t("rename.nameRequired"));
    if (name === currentName) return onOpenChange(false);
    setError(null);
    setSaving(true);
    try {
      await onConfirm(name);
      onOpenChange(false);
      toast.success(t(itemType === "folder" ? "toast.folderRenamed" : "toast.sessionRenamed"));
    } catch (err) {
      log.warn("Failed to rename item", err);
      setError(t("rename.error"));
      toast.error(t("toast.renameFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      icon={PencilIcon}
      title={`Rename ${itemType}`}
      description={`Give this ${itemType} a new name.`}
      submitLabel="Save"
      loadingLabel="Saving…"
      loading={saving}
      submitDisabled={text.trim() === ""}
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <FolderNameField
        id="rename-item-name"
        label={t("rename.nameLabel")}
        value={text}
        onChange={setText}
        error={error}
        disabled={saving}
      />
    </FormDialog>
  );
}
