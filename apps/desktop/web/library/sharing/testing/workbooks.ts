// Workbooks made in the test, as .xlsx or .xls bytes.
import * as XLSX from "@e965/xlsx";
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";

export type Cells = (string | number | boolean | null)[][];

export function workbook(rows: Cells, type: "xlsx" | "xls" = "xlsx", edit?: (sheet: XLSX.WorkSheet) => void) {
  const book = XLSX.utils.book_new();
  const sheet = XLSX.utils.aoa_to_sheet(rows);
  edit?.(sheet);
  XLSX.utils.book_append_sheet(book, sheet, "Users");
  return new Uint8Array(
    XLSX.write(book, { type: "array", bookType: type === "xls" ? "biff8" : "xlsx", compression: true }) as ArrayBuffer,
  );
}

export const HEADER = ["First Name", "Last Name", "Email Address"];

export const inviteRows = (count: number, from = 1): Cells =>
  Array.from({ length: count }, (_, i) => [`Ada${from + i}`, `King${from + i}`, `ada${from + i}@school.example`]);

export const fileOf = (bytes: Uint8Array, name: string) => new File([bytes as BlobPart], name);

/** The same .xlsx with its sheet claiming every cell of the largest possible sheet. */
export function craftedDimension(xlsx: Uint8Array) {
  const files = unzipSync(xlsx);
  const name = "xl/worksheets/sheet1.xml";
  const xml = strFromU8(files[name]!).replace(/<dimension ref="[^"]*"\/>/, '<dimension ref="A1:XFD1048576"/>');
  if (!xml.includes("XFD1048576")) throw new Error("no dimension to replace");
  files[name] = strToU8(xml);
  return zipSync(files);
}
