// Spreadsheet invitations and the sharing dialogs' difference per edit. Floors:
// a 15-row read should stay well under 100 ms warm; refusals of hostile files stop
// before the reader (a few milliseconds); an edit against 2,500 existing grants
// (additions, removals, panel rows and total) should stay at about 5 ms or less.
import { zipSync } from "fflate";
import { bench, describe } from "vitest";
import { parseInviteSpreadsheet } from "../library/sharing/spreadsheet/parseInviteSpreadsheet";
import { validateInviteRows } from "../library/sharing/spreadsheet/inviteRows";
import { MAX_INFLATED_BYTES } from "../library/sharing/spreadsheet/guard";
import { accessDifference, panelUsers, type AccessEntry, type PersonRecord } from "../library/sharing/pendingGrants";
import { craftedDimension, fileOf, HEADER, inviteRows, workbook } from "../library/sharing/testing/workbooks";

const xlsx = fileOf(workbook([HEADER, ...inviteRows(15)]), "people.xlsx");
const xls = fileOf(workbook([HEADER, ...inviteRows(15)], "xls"), "people.xls");
const oversize = new File([new Uint8Array(5 * 1024 * 1024 + 1)], "big.xlsx");
const dimension = fileOf(craftedDimension(workbook([HEADER, ...inviteRows(15)])), "dimension.xlsx");
const bomb = fileOf(zipSync({ "xl/worksheets/sheet1.xml": new Uint8Array(MAX_INFLATED_BYTES + 1024) }), "bomb.xlsx");

const readAndCheck = async (file: File) => validateInviteRows(await parseInviteSpreadsheet(file));
const refusal = async (file: File) => {
  try {
    await parseInviteSpreadsheet(file);
  } catch {
    return;
  }
  throw new Error("not refused");
};

// First use: the reader module loads with the first file.
const started = performance.now();
await readAndCheck(xlsx);
console.log(`first .xlsx read with the reader load: ${(performance.now() - started).toFixed(1)} ms`);

describe("invitation spreadsheets, warm", () => {
  bench("15-row .xlsx, read and checked", () => readAndCheck(xlsx).then(() => undefined));
  bench("15-row .xls, read and checked", () => readAndCheck(xls).then(() => undefined));
  bench("crafted A1:XFD1048576 dimension, read from the cells present", () =>
    readAndCheck(dimension).then(() => undefined),
  );
});

describe("hostile spreadsheets, refused before the reader", () => {
  bench("over 5 MiB", () => refusal(oversize));
  bench("compressed bomb (64 MiB of content in a small archive)", () => refusal(bomb));
});

const person = (n: number): PersonRecord => ({
  userId: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
  firstName: "Student",
  lastName: String(n),
  email: `s${n}@school.example`,
});
const existing = Array.from({ length: 2500 }, (_, i) => person(i));
const known = new Map(existing.map((p) => [p.userId, p]));
for (let i = 2500; i < 2510; i++) known.set(person(i).userId, person(i));
// Three removed, two added: the Save of the library suite.
const pending: AccessEntry[] = [
  ...existing.slice(3).map((p) => ({ userId: p.userId })),
  { userId: person(2500).userId },
  { userId: person(2501).userId },
];

describe("sharing dialog, one edit with 2,500 existing grants", () => {
  bench("additions, removals, panel rows and total", () => {
    const { additions, removals } = accessDifference(existing, pending);
    const rows = panelUsers(pending, known);
    if (rows.length - removals.length + additions.length < 0) throw new Error("impossible");
  });
});
