import * as XLSX from "@e965/xlsx";
import { zipSync } from "fflate";
import { describe, expect, it, vi } from "vitest";
import { craftedDimension, fileOf, HEADER, inviteRows, workbook } from "../testing/workbooks";
import { checkInflatedSize, MAX_INFLATED_BYTES, SpreadsheetRefused } from "./guard";
import { rowsFromRecords, validateInviteRows } from "./inviteRows";
import { parseInviteSpreadsheet } from "./parseInviteSpreadsheet";
import { runSheetJob } from "./sheetClient";

const parse = (bytes: Uint8Array, name = "people.xlsx") => parseInviteSpreadsheet(fileOf(bytes, name));

describe("reading an invitation workbook", () => {
  it.each(["xlsx", "xls"] as const)("reads a .%s: header row, blank rows skipped, numbers as text", async (type) => {
    const bytes = workbook(
      [HEADER, ["Ada", " King ", " Ada@School.Example "], [null, null, null], [1234, true, "b@school.example"]],
      type,
    );
    expect(await parse(bytes, `people.${type}`)).toEqual([
      { rowIndex: 2, firstName: "Ada", lastName: "King", email: "ada@school.example", errors: [] },
      { rowIndex: 3, firstName: "1234", lastName: "true", email: "b@school.example", errors: [] },
    ]);
  });

  it("reads only the three headers as written; other columns and a __proto__ header are ignored", async () => {
    const bytes = workbook([
      ["first name", "__proto__", "Email Address", "constructor"],
      ["Ada", "x", "a@school.example", "y"],
    ]);
    const rows = await parse(bytes);
    expect(rows).toEqual([{ rowIndex: 2, firstName: "", lastName: "", email: "a@school.example", errors: [] }]);
    expect(({} as Record<string, unknown>).x).toBeUndefined();
  });

  it("reads cached values, never formulas", async () => {
    const bytes = workbook([HEADER, ["Ada", "King", "a@school.example"]], "xlsx", (sheet) => {
      sheet["A2"] = { t: "s", v: "Cached", f: 'CONCAT("Ev","il")' };
    });
    expect((await parse(bytes))[0]!.firstName).toBe("Cached");
  });

  it("takes rows from the cells present, not from a declared range of the whole sheet", async () => {
    const bytes = craftedDimension(workbook([HEADER, ...inviteRows(2)]));
    expect(await parse(bytes)).toHaveLength(2);
  });

  // Writing and reading a sheet of 100,000 rows took 18 s beside the other
  // suites on eight cores and 33 s under two busy loops a core.
  it("reads no more than one row past the limit of a long sheet", async () => {
    const rows = await parse(workbook([HEADER, ...inviteRows(100_000)]));
    expect(rows).toHaveLength(16);
  }, 120_000);

  it.each([
    ["people.csv", "First Name\nAda"],
    ["people", "First Name\nAda"],
    ["notes.txt", "First Name\nAda"],
  ])("refuses %s without reading it", async (name, text) => {
    const file = new File([text], name);
    const read = vi.spyOn(FileReader.prototype, "readAsArrayBuffer");
    await expect(parseInviteSpreadsheet(file)).rejects.toBeInstanceOf(SpreadsheetRefused);
    expect(read).not.toHaveBeenCalled();
    read.mockRestore();
  });

  it("refuses a file over 5 MiB without reading it", async () => {
    const file = new File([new Uint8Array(5 * 1024 * 1024 + 1)], "big.xlsx");
    const read = vi.spyOn(FileReader.prototype, "readAsArrayBuffer");
    await expect(parseInviteSpreadsheet(file)).rejects.toBeInstanceOf(SpreadsheetRefused);
    expect(read).not.toHaveBeenCalled();
    read.mockRestore();
  });

  it("reads an upper-case .XLSX name", async () => {
    expect(await parse(workbook([HEADER, ...inviteRows(1)]), "PEOPLE.XLSX")).toHaveLength(1);
  });

  it.each([
    ["a renamed PDF", new TextEncoder().encode("%PDF-1.7\n1 0 obj << >> endobj\n%%EOF")],
    ["zero bytes", new Uint8Array(0)],
    ["a damaged zip", new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3])],
    ["a zip that is no workbook", zipSync({ "readme.txt": new TextEncoder().encode("hello") })],
    ["a compound file that is no workbook", new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0])],
  ])("fails on %s", async (_, bytes) => {
    await expect(parse(bytes)).rejects.toThrow();
  });

  it("gives no rows for a header-only sheet", async () => {
    expect(await parse(workbook([HEADER]))).toEqual([]);
  });
});

describe("the inflate budget", () => {
  const bomb = () => zipSync({ "xl/worksheets/sheet1.xml": new Uint8Array(MAX_INFLATED_BYTES + 1024) });

  it("refuses a small archive that declares more than the budget", () => {
    const bytes = bomb();
    expect(bytes.length).toBeLessThan(200_000);
    expect(() => checkInflatedSize(bytes)).toThrow(SpreadsheetRefused);
  });

  it("refuses an archive whose entries lie about their size, stopping at the budget", () => {
    const bytes = bomb();
    const view = new DataView(bytes.buffer);
    // Local header: uncompressed size at 22; central directory entry: at 24.
    view.setUint32(22, 1000, true);
    let central = bytes.length - 4;
    while (central > 0 && view.getUint32(central, true) !== 0x02014b50) central--;
    view.setUint32(central + 24, 1000, true);
    expect(() => checkInflatedSize(bytes)).toThrow(/budget/);
  });

  // Inflating toward the budget took 17 s beside the other suites.
  it("a lying archive of 100 MiB of zeros stops within a small step past the budget", () => {
    const bytes = zipSync({ "xl/worksheets/sheet1.xml": new Uint8Array(100 * 1024 * 1024) });
    const view = new DataView(bytes.buffer);
    view.setUint32(22, 1000, true);
    let central = bytes.length - 4;
    while (central > 0 && view.getUint32(central, true) !== 0x02014b50) central--;
    view.setUint32(central + 24, 1000, true);
    const seen = { inflated: 0 };
    expect(() => checkInflatedSize(bytes, MAX_INFLATED_BYTES, seen)).toThrow(/budget/);
    // Not a whole input slice's worth (tens of MiB) past it: the check looks again every ~1 MiB.
    expect(seen.inflated).toBeGreaterThan(MAX_INFLATED_BYTES);
    expect(seen.inflated).toBeLessThan(MAX_INFLATED_BYTES + 2 * 1024 * 1024);
  }, 120_000);

  it("lets an ordinary workbook through", () => {
    expect(() => checkInflatedSize(workbook([HEADER, ...inviteRows(15)]))).not.toThrow();
  });
});

describe("row checks", () => {
  const row = (firstName: string, lastName: string, email: string) => ({ firstName, lastName, email });
  it.each([
    [
      "case and space duplicates",
      [row("A", "B", "Ada@School.example"), row("C", "D", " ada@school.EXAMPLE ")],
      [[], ["duplicateEmail"]],
    ],
    [
      "missing name, then a duplicate",
      [row("", "B", "a@s.ex"), row("C", "D", "a@s.ex")],
      [["firstNameMissing"], ["duplicateEmail"]],
    ],
    ["every error but a duplicate", [row("", "", "nope")], [["firstNameMissing", "lastNameMissing", "invalidEmail"]]],
    [
      "an invalid address takes no place",
      [row("A", "B", "x@y"), row("C", "D", "x@y")],
      [["invalidEmail"], ["invalidEmail"]],
    ],
  ])("%s", (_, records, errors) => {
    const rows = validateInviteRows(rowsFromRecords(records));
    expect(rows.map((r) => r.errors)).toEqual(errors);
    expect(rows.at(-1)!.email).toBe(rows.at(-1)!.email.trim().toLowerCase());
  });
});

describe("the template", () => {
  it("has one sheet Users, the three headers and the column widths", async () => {
    const answer = await runSheetJob({ kind: "template" });
    if (!answer.ok || answer.kind !== "template") throw new Error("no template");
    const book = XLSX.read(answer.bytes, { type: "array", cellStyles: true });
    expect(book.SheetNames).toEqual(["Users"]);
    const sheet = book.Sheets.Users!;
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })).toEqual([HEADER]);
    expect(sheet["!cols"]!.map((c) => c.wch)).toEqual([16, 16, 28]);
    // Read back through the invitation reader: the template holds no rows.
    expect(await parse(answer.bytes)).toEqual([]);
  });
});
