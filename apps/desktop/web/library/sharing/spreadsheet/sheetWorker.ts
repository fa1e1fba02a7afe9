// The spreadsheet worker: a hostile workbook can only stall this thread, never the page.
import { readInviteRecords, writeInviteTemplate } from "./sheetReader";
import type { SheetRequest, SheetResponse } from "./sheetProtocol";

self.onmessage = (event: MessageEvent<SheetRequest>) => {
  const request = event.data;
  let response: SheetResponse;
  try {
    response =
      request.kind === "read"
        ? { ok: true, kind: "read", result: readInviteRecords(new Uint8Array(request.bytes)) }
        : { ok: true, kind: "template", bytes: writeInviteTemplate() };
  } catch (err) {
    response = { ok: false, message: err instanceof Error ? err.message : String(err) };
  }
  (self as unknown as Worker).postMessage(response);
};
