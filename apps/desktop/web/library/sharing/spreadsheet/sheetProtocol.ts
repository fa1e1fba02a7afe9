import type { SheetRecords } from "./sheetReader";

export type SheetRequest = { kind: "read"; bytes: ArrayBuffer } | { kind: "template" };

export type SheetResponse =
  | { ok: true; kind: "read"; result: SheetRecords }
  | { ok: true; kind: "template"; bytes: Uint8Array }
  | { ok: false; message: string; refused?: boolean };

export const TEMPLATE_FILE_NAME = "CV_BulkInvite_Template.xlsx";
export const XLSX_MEDIA_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
