// Pictures stored in notes as data addresses: their bytes and real type.

export type ImageKind = "png" | "jpg" | "gif" | "bmp";

/** The picture's type from its first bytes, whatever its media type claims. */
export function sniffImageKind(bytes: Uint8Array): ImageKind | null {
  const at = (i: number) => bytes[i] ?? -1;
  if (at(0) === 0x89 && at(1) === 0x50 && at(2) === 0x4e && at(3) === 0x47) return "png";
  if (at(0) === 0xff && at(1) === 0xd8 && at(2) === 0xff) return "jpg";
  if (at(0) === 0x47 && at(1) === 0x49 && at(2) === 0x46 && at(3) === 0x38) return "gif";
  if (at(0) === 0x42 && at(1) === 0x4d && bytes.length > 26) return "bmp";
  return null;
}

/** The bytes of a base64 data address's payload; throws when it does not decode. */
export function decodeDataUrl(src: string): Uint8Array {
  const comma = src.indexOf(",");
  if (comma === -1) throw new Error("The data address has no payload");
  const binary = atob(src.slice(comma + 1).replace(/\s+/g, ""));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
