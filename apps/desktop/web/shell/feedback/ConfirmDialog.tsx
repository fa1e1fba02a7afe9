import type { ReactNode } from "react";
import { LoaderCircleIcon } from "lucide-react";
import { cn } from "@shell/lib/cn";
import { Button, type ButtonVariant } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@shell/ui/dialog";
import { IconBadge, type IconComponent } from "@shell/feedback/IconBadge";
import { guardedDismissal, type AttributeMap } from "@shell/feedback/FormDialog";
import { useRestoreFocus } from "@shell/feedback/useRestoreFocus";

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  icon?: IconComponent;
  title: ReactNode;
  description?: ReactNode;
  /** The description is a polite live region. */
  descriptionLive?: boolean;
  children?: ReactNode;
  confirmLabel?: string;
  /** Null removes the cancel button. */
  cancelLabel?: string | null;
  /** Absent removes the confirm button. */
  onConfirm?: () => void;
  confirmDisabled?: boolean;
  loading?: boolean;
  loadingLabel?: string;
  confirmVariant?: ButtonVariant;
  confirmAttributes?: AttributeMap;
  className?: string;
  maxWidth?: string;
  contentAttributes?: AttributeMap;
  dismissalLocked?: boolean;
  onClosed?: () => void;
}

export function ConfirmDialog({
  open,
  onOpenChange,
  icon,
  title,
  description,
  descriptionLive = false,
  children,
  confirmLabel = "Confirm",
  cancelLabel = "Cancel",
  onConfirm,
  confirmDisabled = false,
  loading = false,
  loadingLabel,
  confirmVariant = "default",
  confirmAttributes,
  className,
  maxWidth,
  contentAttributes,
  dismissalLocked = false,
  onClosed,
}: ConfirmDialogProps) {
  const onCloseAutoFocus = useRestoreFocus(open, onClosed);
  const requestOpenChange = (next: boolean) => {
    if (!next && loading) return;
    onOpenChange(next);
  };
  const hasCancel = cancelLabel !== null;
  const hasConfirm = onConfirm !== undefined;

  return (
    <Dialog open={open} onOpenChange={requestOpenChange} modal={!dismissalLocked}>
      <DialogContent
        withOverlay={!dismissalLocked}
        onCloseAutoFocus={onCloseAutoFocus}
        {...(description ? {} : { "aria-describedby": undefined })}
        {...guardedDismissal(dismissalLocked, loading)}
        className={cn("gap-0 p-5 sm:p-8", maxWidth ?? "sm:max-w-md", className)}
        {...contentAttributes}
      >
        <div className="flex items-center gap-4">
          {icon && <IconBadge icon={icon} />}
          <DialogTitle>{title}</DialogTitle>
        </div>
        {description ? (
          <DialogDescription className="mt-2" aria-live={descriptionLive ? "polite" : undefined}>
            {description}
          </DialogDescription>
        ) : null}
        {children !== undefined && children !== null && <div className="mt-6">{children}</div>}
        {(hasCancel || hasConfirm) && (
          <div className="mt-6 flex gap-3">
            {hasCancel && (
              <Button
                type="button"
                variant="outline"
                size="lg"
                className="flex-1"
                disabled={loading}
                onClick={() => requestOpenChange(false)}
              >
                {cancelLabel}
              </Button>
            )}
            {hasConfirm && (
              <Button
                type="button"
                variant={confirmVariant}
                size="lg"
                className="flex-1"
                disabled={confirmDisabled || loading}
                aria-busy={loading || undefined}
                aria-live="polite"
                onClick={() => onConfirm?.()}
                {...confirmAttributes}
              >
                {loading && <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" />}
                {loading ? (loadingLabel ?? confirmLabel) : confirmLabel}
              </Button>
            )}
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
