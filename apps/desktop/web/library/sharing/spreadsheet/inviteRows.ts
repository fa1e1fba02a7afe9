// Rows of an invitation workbook and their checks.
import { isValidEmail, normaliseEmail } from "@shell/lib/people";

export const MAX_INVITE_ROWS = 15;

export const INVITE_HEADERS = ["First Name", "Last Name", "Email Address"] as const;

export type InviteRowError = "firstNameMissing" | "lastNameMissing" | "invalidEmail" | "duplicateEmail";

export interface InviteRow {
  rowIndex: number;
  firstName: string;
  lastName: string;
  email: string;
  errors: InviteRowError[];
}

/** The three known columns of one sheet row as raw cell values; absent cells are left out. */
export interface InviteRecord {
  firstName?: string | number | boolean;
  lastName?: string | number | boolean;
  email?: string | number | boolean;
}

const text = (value: InviteRecord[keyof InviteRecord]) => (value === undefined ? "" : String(value));

export function rowsFromRecords(records: readonly InviteRecord[]): InviteRow[] {
  return records.map((record, i) => ({
    rowIndex: i + 2,
    firstName: text(record.firstName).trim(),
    lastName: text(record.lastName).trim(),
    email: normaliseEmail(text(record.email)),
    errors: [],
  }));
}

export function validateInviteRows(rows: readonly InviteRow[]): InviteRow[] {
  const taken = new Set<string>();
  return rows.map((row) => {
    const errors: InviteRowError[] = [];
    if (row.firstName === "") errors.push("firstNameMissing");
    if (row.lastName === "") errors.push("lastNameMissing");
    if (row.email === "" || !isValidEmail(row.email)) errors.push("invalidEmail");
    else if (taken.has(row.email)) errors.push("duplicateEmail");
    else taken.add(row.email);
    return { ...row, errors };
  });
}

export const isEmailError = (error: InviteRowError) => error === "invalidEmail" || error === "duplicateEmail";
