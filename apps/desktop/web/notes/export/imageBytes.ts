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

/** The picture's own size in pixels from its header, or null when the header cannot be read. */
export function imagePixelSize(bytes: Uint8Array, kind: ImageKind): { width: number; height: number } | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const ok = (w: number, h: number) => (w > 0 && h > 0 ? { width: w, height: h } : null);
  try {
    switch (kind) {
      case "png":
        return ok(view.getUint32(16), view.getUint32(20));
      case "gif":
        return ok(view.getUint16(6, true), view.getUint16(8, true));
      case "bmp":
        return ok(Math.abs(view.getInt32(18, true)), Math.abs(view.getInt32(22, true)));
      case "jpg": {
        // The first start-of-frame marker holds the size; other segments are skipped by length.
        let i = 2;
        while (i + 9 < bytes.length) {
          if (bytes[i] !== 0xff) return null;
          const marker = bytes[i + 1]!;
          if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
            return ok(view.getUint16(i + 7), view.getUint16(i + 5));
          i += 2 + view.getUint16(i + 2);
        }
        return null;
      }
    }
  } catch {
    return null;
  }
}

/** The largest size with the picture's proportions that fits the box (the box itself when unknown). */
export function fitInside(
  size: { width: number; height: number } | null,
  box: { width: number; height: number },
): { width: number; height: number } {
  if (!size) return box;
  const scale = Math.min(box.width / size.width, box.height / size.height);
  return { width: Math.max(1, Math.round(size.width * scale)), height: Math.max(1, Math.round(size.height * scale)) };
}
