// Invites one person the search did not find; opened from the picker's "Add".
import { useEffect, useState, type FormEvent } from "react";
import { UserPlusIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { FormDialog } from "@shell/feedback/FormDialog";
import { toast } from "@shell/feedback/Toaster";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { createLogger } from "@shell/lib/logger";
import { isValidEmail, normaliseEmail, parsePersonQuery } from "@shell/lib/people";
import type { InviteStudentsResult, Student, StudentInviteRequest } from "../../data/library/people";
import { fullName } from "./pendingGrants";

const log = createLogger("InviteUserDialog");

export type InviteOperation = (request: StudentInviteRequest) => Promise<InviteStudentsResult>;

export interface InviteUserDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  initialQuery: string;
  onInvite: InviteOperation;
  onInvited(student: Student): void;
  onAlreadyInOrg(): void;
}

export function InviteUserDialog({
  open,
  onOpenChange,
  initialQuery,
  onInvite,
  onInvited,
  onAlreadyInOrg,
}: InviteUserDialogProps) {
  const { t } = useTranslation();
  const [firstName, setFirstName] = useState("");
  const [lastName, setLastName] = useState("");
  const [email, setEmail] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    const parsed = parsePersonQuery(initialQuery);
    setFirstName(parsed.firstName);
    setLastName(parsed.lastName);
    setEmail(parsed.email);
    setError(null);
  }, [open, initialQuery]);

  const normalised = normaliseEmail(email);
  const complete = firstName.trim() !== "" && lastName.trim() !== "" && isValidEmail(normalised);

  const clear = () => {
    setFirstName("");
    setLastName("");
    setEmail("");
  };

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    // The dialog's portal still bubbles through React to the enclosing dialog's form.
    event.preventDefault();
    event.stopPropagation();
    if (sending || !complete) return;
    setSending(true);
    setError(null);
    try {
      const answer = await onInvite({
        students: [{ email: normalised, firstName: firstName.trim(), lastName: lastName.trim() }],
      });
      const first = answer.results[0];
      if (first?.status === "invited") {
        onInvited(first.student);
        toast.success(t("folder.share.inviteSuccess", { name: fullName(first.student) }));
        clear();
        onOpenChange(false);
      } else if (first?.status === "already_in_org") {
        onAlreadyInOrg();
        toast.info(t("folder.share.inviteAlreadyInOrg"));
        clear();
        onOpenChange(false);
      } else {
        setError(t("folder.share.inviteError"));
      }
    } catch (err) {
      log.warn("Failed to invite user", err);
      setError(t("folder.share.inviteError"));
    } finally {
      setSending(false);
    }
  };

  const errorId = "invite-user-error";
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      icon={UserPlusIcon}
      title={t("folder.share.inviteTitle")}
      submitLabel={t("folder.share.inviteSend")}
      cancelLabel={t("folder.share.cancel")}
      loadingLabel={t("folder.share.inviting")}
      loading={sending}
      submitDisabled={!complete}
      maxWidth="sm:max-w-[24rem]"
      onSubmit={(event) => void submit(event)}
    >
      <div className="grid grid-cols-2 gap-3">
        <div className="flex flex-col gap-2">
          <Label htmlFor="invite-first-name">{t("folder.share.inviteFirstName")}</Label>
          <Input
            id="invite-first-name"
            autoFocus
            required
            disabled={sending}
            value={firstName}
            onChange={(e) => setFirstName(e.target.value)}
          />
        </div>
        <div className="flex flex-col gap-2">
          <Label htmlFor="invite-last-name">{t("folder.share.inviteLastName")}</Label>
          <Input
            id="invite-last-name"
            required
            disabled={sending}
            value={lastName}
            onChange={(e) => setLastName(e.target.value)}
          />
        </div>
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="invite-email">{t("folder.share.inviteEmail")}</Label>
        <Input
          id="invite-email"
          type="email"
          required
          disabled={sending}
          value={email}
          aria-describedby={error ? errorId : undefined}
          onChange={(e) => setEmail(e.target.value)}
        />
      </div>
      {error ? (
        <p id={errorId} role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
    </FormDialog>
  );
}
