// Invites up to 15 students from a spreadsheet: template, preview, results.
import { useEffect, useId, useRef, useState, type DragEvent } from "react";
import {
  AlertCircleIcon,
  AlertTriangleIcon,
  CheckCircle2Icon,
  DownloadIcon,
  LoaderCircleIcon,
  UploadIcon,
  XCircleIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { cn } from "@shell/lib/cn";
import { createLogger } from "@shell/lib/logger";
import type { InviteResult, InviteStudentsResult, Student, WelcomeEmailsResult } from "../../data/library/people";
import type { InviteOperation } from "./InviteUserDialog";
import { hasSpreadsheetName } from "./spreadsheet/guard";
import { isEmailError, MAX_INVITE_ROWS, validateInviteRows, type InviteRow } from "./spreadsheet/inviteRows";
import { parseInviteSpreadsheet } from "./spreadsheet/parseInviteSpreadsheet";
import { downloadInviteTemplate, templateErrorKey } from "./spreadsheet/inviteTemplate";

const log = createLogger("BulkInviteDialog");

export interface BulkInviteDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onInvite: InviteOperation;
  onStudentsAdded(students: Student[]): void;
}

type Phase = "upload" | "preview" | "results";

const ERROR_KEYS = {
  firstNameMissing: "folder.share.bulkInviteErrorFirstNameMissing",
  lastNameMissing: "folder.share.bulkInviteErrorLastNameMissing",
  invalidEmail: "folder.share.bulkInviteErrorInvalidEmail",
  duplicateEmail: "folder.share.bulkInviteErrorDuplicateEmail",
} as const;

export function BulkInviteDialog({ open, onOpenChange, onInvite, onStudentsAdded }: BulkInviteDialogProps) {
  const { t } = useTranslation();
  const previewId = useId();
  const [phase, setPhase] = useState<Phase>("upload");
  const [rows, setRows] = useState<InviteRow[]>([]);
  const [results, setResults] = useState<InviteResult[]>([]);
  const [welcome, setWelcome] = useState<WelcomeEmailsResult>({ status: "sent" });
  const [sending, setSending] = useState(false);
  const [parseError, setParseError] = useState<string | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  // A file read that is overtaken by another, or by closing, is dropped.
  const readGeneration = useRef(0);

  const reset = () => {
    readGeneration.current++;
    setPhase("upload");
    setRows([]);
    setResults([]);
    setWelcome({ status: "sent" });
    setSending(false);
    setParseError(null);
    setDragOver(false);
  };

  const requestOpenChange = (next: boolean) => {
    if (next) return onOpenChange(true);
    // A send in flight would hand its students to a selection the user has left.
    if (sending) return;
    reset();
    onOpenChange(false);
  };

  useEffect(() => {
    if (phase === "results") heading.current?.focus();
  }, [phase]);

  const readFile = async (file: File) => {
    const generation = ++readGeneration.current;
    if (!hasSpreadsheetName(file.name)) {
      setParseError(t("folder.share.bulkInviteParseError"));
      return;
    }
    setParseError(null);
    let read: InviteRow[];
    try {
      read = await parseInviteSpreadsheet(file);
    } catch (err) {
      if (generation !== readGeneration.current) return;
      log.warn("Failed to read the invitation spreadsheet", err);
      setParseError(t("folder.share.bulkInviteParseError"));
      return;
    }
    if (generation !== readGeneration.current) return;
    if (read.length === 0) return setParseError(t("folder.share.bulkInviteParseEmpty"));
    if (read.length > MAX_INVITE_ROWS)
      return setParseError(t("folder.share.bulkInviteTooManyRows", { max: MAX_INVITE_ROWS }));
    setRows(validateInviteRows(read));
    setPhase("preview");
  };

  const valid = rows.filter((r) => r.errors.length === 0);
  const skipped = rows.length - valid.length;

  const send = async () => {
    if (sending || valid.length === 0) return;
    setSending(true);
    try {
      const answer: InviteStudentsResult = await onInvite({
        students: valid.map((r) => ({ email: r.email, firstName: r.firstName, lastName: r.lastName })),
      });
      setResults(answer.results);
      setWelcome(answer.welcomeEmails);
      const invited = answer.results.flatMap((r) => (r.status === "invited" ? [r.student] : []));
      if (invited.length > 0) onStudentsAdded(invited);
      setPhase("results");
    } catch (err) {
      log.warn("Failed to send bulk invites", err);
      toast.error(t("folder.share.inviteError"));
    } finally {
      setSending(false);
    }
  };

  const downloadTemplate = () => {
    downloadInviteTemplate().catch((err: unknown) => {
      log.warn("Failed to download the invitation template", err);
      toast.error(t(templateErrorKey(err)));
    });
  };

  const invitedCount = results.filter((r) => r.status === "invited").length;

  return (
    <Dialog open={open} onOpenChange={requestOpenChange}>
      <DialogContent className="gap-4 p-5 sm:max-w-[32rem] sm:p-8" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t("folder.share.bulkInviteTitle")}</DialogTitle>
        </DialogHeader>
        {phase === "upload" ? (
          <div className="flex flex-col gap-4">
            <p className="text-sm text-muted-foreground">{t("folder.share.bulkInviteStep1Description")}</p>
            <Button type="button" variant="link" className="self-start px-0" onClick={downloadTemplate}>
              <DownloadIcon className="size-4" aria-hidden="true" />
              {t("folder.share.bulkInviteDownloadTemplate")}
            </Button>
            <div
              data-testid="bulk-invite-dropzone"
              className={cn(
                "flex flex-col items-center gap-2 rounded-lg border-2 border-dashed p-6 text-center text-sm",
                dragOver ? "border-primary bg-primary/5" : "border-muted-foreground/30",
              )}
              onDragOver={(e: DragEvent) => {
                e.preventDefault();
                setDragOver(true);
              }}
              onDragLeave={() => setDragOver(false)}
              onDrop={(e: DragEvent) => {
                e.preventDefault();
                setDragOver(false);
                const file = e.dataTransfer.files[0];
                if (file) void readFile(file);
              }}
            >
              <UploadIcon className="size-6 text-muted-foreground" aria-hidden="true" />
              <span>{t("folder.share.bulkInviteDropzoneText")}</span>
              <Button type="button" variant="outline" size="sm" onClick={() => fileInput.current?.click()}>
                {t("folder.share.bulkInviteBrowse")}
              </Button>
              <input
                ref={fileInput}
                type="file"
                accept=".xlsx,.xls"
                className="sr-only"
                tabIndex={-1}
                aria-label={t("folder.share.bulkInviteUploadLabel")}
                onChange={(e) => {
                  const file = e.target.files?.[0];
                  e.target.value = "";
                  if (file) void readFile(file);
                }}
              />
            </div>
            {parseError ? (
              <p role="alert" className="flex items-center gap-2 text-sm text-destructive">
                <AlertCircleIcon className="size-4 shrink-0" aria-hidden="true" />
                {parseError}
              </p>
            ) : null}
          </div>
        ) : null}
        {phase === "preview" ? (
          <div className="flex flex-col gap-4">
            <p className="flex flex-wrap items-center gap-3 text-sm">
              <span id={previewId}>{t("folder.share.bulkInvitePreviewCount", { count: valid.length })}</span>
              {skipped > 0 ? (
                <span className="flex items-center gap-1 text-status-warning-foreground">
                  <AlertTriangleIcon className="size-4" aria-hidden="true" />
                  {t("folder.share.bulkInviteSkippedCount", { count: skipped })}
                </span>
              ) : null}
            </p>
            {/* A scrolled region a keyboard can reach, named by the count above it. */}
            <div
              role="region"
              tabIndex={0}
              aria-labelledby={previewId}
              className="max-h-64 overflow-y-auto rounded-md border outline-none focus-visible:ring-2 focus-visible:ring-ring"
            >
              <table className="w-full table-fixed text-sm">
                <colgroup>
                  <col className="w-10" />
                  <col className="w-[22%]" />
                  <col className="w-[22%]" />
                  <col />
                  <col className="w-8" />
                </colgroup>
                <thead className="sticky top-0 bg-card text-left text-xs text-muted-foreground">
                  <tr>
                    <th className="px-2 py-2 font-medium">#</th>
                    <th className="truncate px-2 py-2 font-medium">{t("folder.share.inviteFirstName")}</th>
                    <th className="truncate px-2 py-2 font-medium">{t("folder.share.inviteLastName")}</th>
                    <th className="truncate px-2 py-2 font-medium">{t("folder.share.inviteEmail")}</th>
                    <th className="px-1 py-2" />
                  </tr>
                </thead>
                <tbody>
                  {rows.map((row) => {
                    const bad = row.errors.length > 0;
                    const emailBad = row.errors.some(isEmailError);
                    const cell = (value: string, error: boolean) => (
                      <td className={cn("truncate px-2 py-1.5", error && "text-destructive italic")}>
                        {value === "" ? "—" : value}
                      </td>
                    );
                    return (
                      <tr key={row.rowIndex} className={cn("border-t", bad && "bg-status-warning-subtle")}>
                        <td className="px-2 py-1.5 text-muted-foreground">{row.rowIndex}</td>
                        {cell(row.firstName, row.firstName === "")}
                        {cell(row.lastName, row.lastName === "")}
                        {cell(row.email, emailBad)}
                        <td className="px-1 py-1.5">
                          {bad ? (
                            <AlertTriangleIcon
                              role="img"
                              className="size-4 text-status-warning-foreground"
                              aria-label={row.errors.map((e) => t(ERROR_KEYS[e])).join(", ")}
                            />
                          ) : null}
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
            {skipped > 0 ? (
              <p className="text-xs text-muted-foreground">{t("folder.share.bulkInviteSkippedNote")}</p>
            ) : null}
            <div className="flex gap-3">
              <Button
                type="button"
                variant="outline"
                className="flex-1"
                disabled={sending}
                onClick={() => {
                  setRows([]);
                  setPhase("upload");
                }}
              >
                {t("folder.share.cancel")}
              </Button>
              <Button
                type="button"
                className="flex-1"
                disabled={sending || valid.length === 0}
                aria-busy={sending || undefined}
                onClick={() => void send()}
              >
                {sending ? <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" /> : null}
                {sending
                  ? t("folder.share.bulkInviteSending")
                  : t("folder.share.bulkInviteSend", { count: valid.length })}
              </Button>
            </div>
          </div>
        ) : null}
        {phase === "results" ? (
          <div className="flex flex-col gap-4">
            <h3 ref={heading} tabIndex={-1} className="font-heading text-base font-semibold outline-none">
              {t("folder.share.bulkInviteSuccessCount", { count: invitedCount })}
            </h3>
            {welcome.status === "failed" ? (
              <p role="status" className="rounded-md bg-destructive/10 p-3 text-sm text-destructive">
                {t("folder.share.bulkInviteWelcomeEmailFailed")}
              </p>
            ) : null}
            {welcome.status === "partial" ? (
              <p role="status" className="rounded-md bg-status-warning-subtle p-3 text-sm">
                {t("folder.share.bulkInviteWelcomeEmailPartial", { count: welcome.skipped })}
              </p>
            ) : null}
            {invitedCount > 0 ? (
              <p className="text-sm text-muted-foreground">
                {t("folder.share.bulkInvitePendingGrantHint", { count: invitedCount })}
              </p>
            ) : null}
            <div className="max-h-72 overflow-y-auto rounded-md border">
              <table className="w-full table-fixed text-sm">
                <colgroup>
                  <col />
                  <col className="w-[45%]" />
                  <col className="w-8" />
                </colgroup>
                <thead className="sticky top-0 bg-card text-left text-xs text-muted-foreground">
                  <tr>
                    <th className="px-2 py-2 font-medium">{t("folder.share.inviteEmail")}</th>
                    <th className="px-2 py-2 font-medium">{t("folder.share.bulkInviteResultStatus")}</th>
                    <th className="px-1 py-2" />
                  </tr>
                </thead>
                <tbody>
                  {results.map((result, i) => (
                    <tr key={`${i}-${result.email}`} className="border-t">
                      <td className="truncate px-2 py-1.5">{result.email}</td>
                      <td className="px-2 py-1.5">{t(RESULT_KEYS[result.status])}</td>
                      <td className="px-1 py-1.5">
                        <ResultIcon status={result.status} />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <Button type="button" onClick={() => requestOpenChange(false)}>
              {invitedCount > 0 ? t("folder.share.bulkInviteContinue") : t("folder.share.bulkInviteDone")}
            </Button>
          </div>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

const RESULT_KEYS = {
  invited: "folder.share.bulkInviteResultInvited",
  already_in_org: "folder.share.bulkInviteResultAlreadyInOrg",
  error: "folder.share.bulkInviteResultError",
  unknown: "folder.share.bulkInviteResultUnknown",
} as const;

function ResultIcon({ status }: { status: InviteResult["status"] }) {
  if (status === "invited" || status === "already_in_org")
    return <CheckCircle2Icon className="size-4 text-status-success-foreground" aria-hidden="true" />;
  if (status === "error") return <XCircleIcon className="size-4 text-destructive" aria-hidden="true" />;
  return <AlertTriangleIcon className="size-4 text-status-warning-foreground" aria-hidden="true" />;
}
