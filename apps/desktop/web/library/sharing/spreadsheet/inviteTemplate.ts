// The template workbook, written by the spreadsheet worker and saved like any export.
import { saveErrorKey, saveFile } from "@shell/platform/saveFile";
import { runSheetJob } from "./sheetClient";
import { TEMPLATE_FILE_NAME, XLSX_MEDIA_TYPE } from "./sheetProtocol";

export async function downloadInviteTemplate(): Promise<void> {
  const answer = await runSheetJob({ kind: "template" });
  if (!answer.ok) throw new Error(answer.message);
  if (answer.kind !== "template") throw new Error("Unexpected spreadsheet answer");
  await saveFile(new Blob([answer.bytes as BlobPart], { type: XLSX_MEDIA_TYPE }), TEMPLATE_FILE_NAME);
}

export const templateErrorKey = (error: unknown) => saveErrorKey(error, "folder.share.bulkInviteTemplateError");
