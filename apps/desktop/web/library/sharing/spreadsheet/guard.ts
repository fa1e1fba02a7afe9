// Checks an untrusted spreadsheet before the reader sees it: its name, its size,
// and for a zip container how much it would inflate to.
import { Unzip, UnzipInflate, unzipSync } from "fflate";

export const MAX_SPREADSHEET_BYTES = 5 * 1024 * 1024;
export const MAX_INFLATED_BYTES = 64 * 1024 * 1024;

export class SpreadsheetRefused extends Error {
  override name = "SpreadsheetRefused";
}

export const hasSpreadsheetName = (name: string) => /\.(xlsx|xls)$/i.test(name);

const startsWith = (bytes: Uint8Array, signature: readonly number[]) =>
  bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);
const ZIP = [0x50, 0x4b, 0x03, 0x04];
const COMPOUND_FILE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const isZip = (bytes: Uint8Array) => startsWith(bytes, ZIP);

/**
 * Only the two containers of Excel workbooks go to the reader: it would otherwise
 * read any text (a renamed PDF, say) as comma-separated values.
 */
export function checkWorkbookContainer(bytes: Uint8Array) {
  if (!isZip(bytes) && !startsWith(bytes, COMPOUND_FILE)) throw new SpreadsheetRefused("Not an Excel workbook");
}

// Input per inflate step. Deflate expands a byte to at most about a thousand, so
// a step of 1 KiB yields at most about 1 MiB before the count is looked at again.
const INFLATE_STEP = 1024;

/**
 * Refuses a zip whose entries declare or really inflate to more than the budget.
 * `seen`, when given, receives how many bytes were inflated before it stopped.
 */
export function checkInflatedSize(bytes: Uint8Array, budget = MAX_INFLATED_BYTES, seen?: { inflated: number }) {
  if (!isZip(bytes)) return;
  // The central directory's declared sizes, without inflating anything.
  let declared = 0;
  try {
    unzipSync(bytes, {
      filter(file) {
        declared += file.originalSize;
        return false;
      },
    });
  } catch {
    throw new SpreadsheetRefused("The workbook's archive is damaged");
  }
  if (declared > budget) throw new SpreadsheetRefused("The workbook declares too much content");

  // The real sizes, streamed entry by entry and stopped at the budget.
  let inflated = 0;
  let refused: SpreadsheetRefused | null = null;
  const unzip = new Unzip((file) => {
    if (refused) return;
    if ((file.originalSize ?? 0) > budget) {
      refused = new SpreadsheetRefused("The workbook declares too much content");
      return;
    }
    file.ondata = (err, chunk) => {
      if (refused) return;
      if (err) {
        refused = new SpreadsheetRefused("The workbook's archive is damaged");
        file.terminate();
        return;
      }
      inflated += chunk.length;
      if (seen) seen.inflated = inflated;
      if (inflated > budget) {
        refused = new SpreadsheetRefused("The workbook inflates past the budget");
        file.terminate();
      }
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  try {
    for (let at = 0; at < bytes.length && !refused; at += INFLATE_STEP) {
      const end = Math.min(at + INFLATE_STEP, bytes.length);
      unzip.push(bytes.subarray(at, end), end === bytes.length);
    }
  } catch {
    throw new SpreadsheetRefused("The workbook's archive is damaged");
  }
  if (refused) throw refused;
}
