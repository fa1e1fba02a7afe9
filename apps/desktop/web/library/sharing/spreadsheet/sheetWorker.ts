// The spreadsheet worker: a hostile workbook can only stall this thread, never the page.
import { answerSheetRequest } from "./sheetReader";
import type { SheetRequest } from "./sheetProtocol";

self.onmessage = (event: MessageEvent<SheetRequest>) => {
  (self as unknown as Worker).postMessage(answerSheetRequest(event.data));
};
