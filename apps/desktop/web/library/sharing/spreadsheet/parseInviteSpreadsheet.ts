import { hasSpreadsheetName, MAX_SPREADSHEET_BYTES, SpreadsheetRefused } from "./guard";
import { rowsFromRecords, type InviteRow } from "./inviteRows";
import { runSheetJob } from "./sheetClient";

function readBytes(file: File): Promise<ArrayBuffer> {
  if (typeof file.arrayBuffer === "function") return file.arrayBuffer();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read"));
    reader.readAsArrayBuffer(file);
  });
}

/** The file's rows with their errors still empty; at most one row past the limit is read. */
export async function parseInviteSpreadsheet(file: File): Promise<InviteRow[]> {
  if (!hasSpreadsheetName(file.name)) throw new SpreadsheetRefused("Not an Excel file name");
  if (file.size > MAX_SPREADSHEET_BYTES) throw new SpreadsheetRefused("The file is too large");
  const bytes = new Uint8Array(await readBytes(file));
  if (bytes.length > MAX_SPREADSHEET_BYTES) throw new SpreadsheetRefused("The file is too large");
  // The container and inflate checks run in the worker too: a bomb inflated on
  // this thread would freeze the page before any budget could stop it.
  const answer = await runSheetJob({ kind: "read", bytes: bytes.buffer }, [bytes.buffer]);
  if (!answer.ok) throw answer.refused ? new SpreadsheetRefused(answer.message) : new Error(answer.message);
  if (answer.kind !== "read") throw new Error("Unexpected spreadsheet answer");
  if (!answer.result.hasSheet) throw new Error("No sheets found in the workbook");
  return rowsFromRecords(answer.result.records);
}
