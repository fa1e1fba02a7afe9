// Attaches a file to an existing session as a supplementary upload, part by part.
import { createUpload, fileExtensionOf, uploadBlob } from "../../recording";

export async function uploadSupplementaryFile({
  sessionId,
  file,
  onProgress,
}: {
  sessionId: string;
  file: File;
  onProgress?: (current: number, total: number) => void;
}): Promise<string> {
  const upload = await createUpload({
    sessionId,
    type: "cv-supplementary",
    duration: null,
    mimeType: file.type || "application/octet-stream",
    fileExtension: fileExtensionOf(file.name),
    multipart: true,
    fileSize: file.size,
    title: file.name,
  });
  await uploadBlob(upload.id, file, onProgress);
  return upload.id;
}
