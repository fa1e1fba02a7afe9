import { useId, type FormEvent, type HTMLAttributes, type ReactNode } from "react";
import { LoaderCircleIcon } from "lucide-react";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@shell/ui/dialog";
import { IconBadge, type IconComponent } from "@shell/feedback/IconBadge";
import { useRestoreFocus } from "@shell/feedback/useRestoreFocus";

export type AttributeMap = HTMLAttributes<HTMLElement> & Record<`data-${string}`, string | undefined>;

export interface FormDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  icon?: IconComponent;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  /** The caller cancels the browser's default submission itself. */
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  submitLabel?: string;
  cancelLabel?: string;
  submitDisabled?: boolean;
  submitDisabledReason?: string;
  loading?: boolean;
  loadingLabel?: string;
  maxWidth?: string;
  sidePanelLayout?: boolean;
  sidePanel?: ReactNode;
  className?: string;
  contentAttributes?: AttributeMap;
  cancelAttributes?: AttributeMap;
  dismissalLocked?: boolean;
  onClosed?: () => void;
}

/** Close requests of a dialog, refused while it must stay open. */
export function guardedDismissal(locked: boolean, busy: boolean) {
  const block = (event: Event) => {
    if (locked || busy) event.preventDefault();
  };
  return { onEscapeKeyDown: block, onPointerDownOutside: block, onInteractOutside: block };
}

export function FormDialog({
  open,
  onOpenChange,
  icon,
  title,
  description,
  children,
  onSubmit,
  submitLabel = "Save",
  cancelLabel = "Cancel",
  submitDisabled = false,
  submitDisabledReason,
  loading = false,
  loadingLabel,
  maxWidth,
  sidePanelLayout = false,
  sidePanel,
  className,
  contentAttributes,
  cancelAttributes,
  dismissalLocked = false,
  onClosed,
}: FormDialogProps) {
  const reasonId = useId();
  const onCloseAutoFocus = useRestoreFocus(open, onClosed);
  const blocked = submitDisabled && !loading;
  const showReason = blocked && !!submitDisabledReason;

  const requestOpenChange = (next: boolean) => {
    if (!next && loading) return;
    onOpenChange(next);
  };

  const handleSubmit = (event: FormEvent<HTMLFormElement>) => {
    // A dialog opened from another dialog's form sits in a portal, yet React
    // bubbles its submit to that form: Enter here must never submit the other.
    event.stopPropagation();
    if (loading || submitDisabled) {
      event.preventDefault();
      return;
    }
    onSubmit(event);
  };

  const header = (
    <>
      <div className="flex items-center gap-4">
        {icon && <IconBadge icon={icon} />}
        <DialogTitle>{title}</DialogTitle>
      </div>
      {description ? <DialogDescription className="mt-2">{description}</DialogDescription> : null}
    </>
  );

  const form = (
    <form noValidate onSubmit={handleSubmit} className="mt-6 flex flex-1 flex-col gap-6">
      <div className="flex flex-col gap-4">{children}</div>
      <div className="mt-auto flex flex-col gap-3">
        {showReason && (
          <p id={reasonId} className="text-xs text-muted-foreground">
            {submitDisabledReason}
          </p>
        )}
        <div className="flex gap-3">
          <Button
            type="button"
            variant="outline"
            size="lg"
            className="flex-1"
            disabled={loading}
            onClick={() => requestOpenChange(false)}
            {...cancelAttributes}
          >
            {cancelLabel}
          </Button>
          <Button
            type="submit"
            size="lg"
            className="flex-1"
            disabled={loading}
            aria-busy={loading || undefined}
            aria-disabled={blocked || undefined}
            aria-describedby={showReason ? reasonId : undefined}
            aria-live="polite"
          >
            {loading && <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" />}
            {loading ? (loadingLabel ?? submitLabel) : submitLabel}
          </Button>
        </div>
      </div>
    </form>
  );

  const width = maxWidth ?? (sidePanelLayout ? "sm:max-w-3xl" : "sm:max-w-md");

  return (
    <Dialog open={open} onOpenChange={requestOpenChange} modal={!dismissalLocked}>
      <DialogContent
        withOverlay={!dismissalLocked}
        unstyled={sidePanelLayout}
        onCloseAutoFocus={onCloseAutoFocus}
        {...(description ? {} : { "aria-describedby": undefined })}
        {...guardedDismissal(dismissalLocked, loading)}
        className={cn(
          "gap-0",
          sidePanelLayout
            ? "flex-col gap-4 bg-transparent p-0 ring-0 transition-[max-width] duration-300 ease-out sm:flex-row sm:gap-0"
            : "p-5 sm:p-8",
          width,
          className,
        )}
        {...contentAttributes}
      >
        {sidePanelLayout ? (
          <>
            <div className="relative z-10 flex min-w-0 flex-1 flex-col rounded-xl bg-card p-5 ring-1 ring-foreground/10 sm:p-8">
              {header}
              {form}
            </div>
            {sidePanel}
          </>
        ) : (
          <>
            {header}
            {form}
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
