// Reads the first sheet of a workbook into invitation records and writes the
// template. Runs inside the spreadsheet worker (or in-process where no worker exists).
import * as XLSX from "@e965/xlsx";
import { checkInflatedSize, checkWorkbookContainer, SpreadsheetRefused } from "./guard";
import { INVITE_HEADERS, MAX_INVITE_ROWS, type InviteRecord } from "./inviteRows";
import type { SheetRequest, SheetResponse } from "./sheetProtocol";

export interface SheetRecords {
  /** At most one more than the row limit: enough to tell that a file has too many. */
  records: InviteRecord[];
  hasSheet: boolean;
}

const FIELDS: Record<(typeof INVITE_HEADERS)[number], keyof InviteRecord> = {
  "First Name": "firstName",
  "Last Name": "lastName",
  "Email Address": "email",
};

type Cell = XLSX.CellObject | undefined;

const cellValue = (cell: Cell): string | number | boolean | undefined => {
  if (!cell || cell.t === "z" || cell.t === "e") return undefined;
  const v = cell.v;
  if (typeof v === "string") return v === "" ? undefined : v;
  if (typeof v === "number" || typeof v === "boolean") return v;
  if (v instanceof Date) return v.toISOString();
  return undefined;
};

const headerText = (cell: Cell): string => {
  if (!cell) return "";
  if (typeof cell.w === "string") return cell.w;
  return cell.v === undefined || cell.v === null ? "" : String(cell.v);
};

/**
 * Rows come from the cells present, never from the declared range, so a sheet that
 * claims a million rows by sixteen thousand columns costs only what it holds.
 */
export function readInviteRecords(bytes: Uint8Array): SheetRecords {
  const book = XLSX.read(bytes, {
    type: "array",
    dense: true,
    sheets: 0,
    cellFormula: false,
    cellHTML: false,
    cellStyles: false,
    cellNF: false,
    cellDates: false,
    bookVBA: false,
    WTF: false,
  });
  const name = book.SheetNames[0];
  const sheet = name === undefined ? undefined : book.Sheets[name];
  if (!sheet) return { records: [], hasSheet: false };
  const data = (sheet["!data"] ?? []) as (Cell[] | undefined)[];

  let header: Cell[] | undefined;
  let headerAt = -1;
  data.forEach((row, r) => {
    if (header === undefined && row && row.some((c) => cellValue(c) !== undefined)) {
      header = row;
      headerAt = r;
    }
  });
  if (!header) return { records: [], hasSheet: true };

  // Column number → field, for the three known headers only; other texts are never keys.
  const columns: [number, keyof InviteRecord][] = [];
  header.forEach((cell, c) => {
    const text = headerText(cell);
    if (Object.prototype.hasOwnProperty.call(FIELDS, text)) columns.push([c, FIELDS[text as keyof typeof FIELDS]]);
  });

  const records: InviteRecord[] = [];
  for (let r = headerAt + 1; r < data.length && records.length <= MAX_INVITE_ROWS; r++) {
    const row = data[r];
    if (!row || !row.some((c) => cellValue(c) !== undefined)) continue;
    const record: InviteRecord = {};
    for (const [c, field] of columns) {
      const value = cellValue(row[c]);
      if (value !== undefined) record[field] = value;
    }
    records.push(record);
  }
  return { records, hasSheet: true };
}

export function writeInviteTemplate(): Uint8Array {
  const book = XLSX.utils.book_new();
  const sheet = XLSX.utils.aoa_to_sheet([[...INVITE_HEADERS]]);
  sheet["!cols"] = [{ wch: 16 }, { wch: 16 }, { wch: 28 }];
  XLSX.utils.book_append_sheet(book, sheet, "Users");
  return new Uint8Array(XLSX.write(book, { type: "array", bookType: "xlsx" }) as ArrayBuffer);
}

/** One job of the worker: a read is checked for its container and inflated size before the reader sees it. */
export function answerSheetRequest(request: SheetRequest): SheetResponse {
  try {
    if (request.kind === "template") return { ok: true, kind: "template", bytes: writeInviteTemplate() };
    const bytes = new Uint8Array(request.bytes);
    checkWorkbookContainer(bytes);
    checkInflatedSize(bytes);
    return { ok: true, kind: "read", result: readInviteRecords(bytes) };
  } catch (err) {
    const message = err instanceof Error ? err.message : String(err);
    return { ok: false, message, refused: err instanceof SpreadsheetRefused };
  }
}
