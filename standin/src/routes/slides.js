// Slide conversion: an office file in, a PDF out.
import { badRequest } from "../http.js";
import { makePdf } from "../pdf.js";

export const SLIDES_MAX_UPLOAD_BYTES = 100 * 1024 * 1024;
const CONVERTED = [".pptx", ".ppt", ".odp", ".docx", ".doc", ".odt"];

export function registerSlideRoutes(router) {
  router.post(
    "/self/slides/convert",
    (ctx) => {
      ctx.user();
      const fileName = ctx.query.get("fileName");
      if (!fileName || !CONVERTED.some((e) => fileName.toLowerCase().endsWith(e))) {
        throw badRequest("fileName must end in one of .pptx, .ppt, .odp, .docx, .doc, .odt", "VALIDATION");
      }
      if (!ctx.body?.length) throw badRequest("The file is empty", "VALIDATION");
      const title = fileName.replace(/\.[^.]*$/, "").slice(0, 60) || "Slides";
      return { status: 200, binary: makePdf(title, 3), contentType: "application/pdf" };
    },
    { rawBody: SLIDES_MAX_UPLOAD_BYTES },
  );
}
