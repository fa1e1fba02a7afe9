/*
 * Picks the content type of a served file from its leading bytes first and its extension second,
 * with HTML as the answer when neither decides. Signatures therefore win over a misleading
 * extension, except for paths ending in ".svg", which go straight to the extension table. Nothing
 * here fails: any path and any content, even empty, yields a type.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "embedded_ui/assets.hpp"

namespace corvane::assets {
namespace {

// The length is checked before the bytes are compared, so short files simply do not match; "WEBP"
// at offset 8 needs at least 12 bytes.
bool starts(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0) {
  return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

// Binary signatures only: text formats are told apart by their extension.
std::optional<std::string_view> sniff(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts(b, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts(b, "GIF87a"sv) || starts(b, "GIF89a"sv)) return "image/gif";
  // RIFF is a shared container: bytes 4 to 7 hold a size and the actual format is named at byte 8.
  if (starts(b, "RIFF"sv) && starts(b, "WEBP"sv, 8)) return "image/webp";
  if (starts(b, "RIFF"sv) && starts(b, "WAVE"sv, 8)) return "audio/wav";
  // These files begin with a 4-byte box size, so the mark sits at byte 4 and the brand at byte 8.
  // Brands not listed here count as MP4 video.
  if (starts(b, "ftyp"sv, 4)) {
    if (starts(b, "avif"sv, 8) || starts(b, "avis"sv, 8)) return "image/avif";
    if (starts(b, "heic"sv, 8) || starts(b, "heix"sv, 8) || starts(b, "mif1"sv, 8)) return "image/heic";
    return "video/mp4";
  }
  // The sv suffix keeps the zero bytes. A plain C string would end at the first one, leaving an
  // empty signature that matches every file.
  if (starts(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts(b, "wOFF"sv) || starts(b, "wOF2"sv)) return "application/font-woff";
  if (starts(b, "\x00\x01\x00\x00\x00"sv) || starts(b, "OTTO"sv)) return "application/font-sfnt";
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x00 escape.
  if (starts(b,
             "\x00"
             "asm"sv))
    return "application/wasm";
  if (starts(b, "%PDF-"sv)) return "application/pdf";
  if (starts(b, "\x1a\x45\xdf\xa3"sv)) return "video/webm";
  if (starts(b, "OggS"sv)) return "audio/ogg";
  return std::nullopt;
}

struct ByExtension {
  std::string_view ext;
  std::string_view type;
};

// Extensions are written in lower case without the dot, since the lookup lowers only the path's
// side. Rows for formats that sniff() knows apply only when the bytes lack the signature: a real
// WOFF file is answered as application/font-woff, not font/woff.
constexpr std::array kByExtension{
    ByExtension{"bin", "application/octet-stream"},
    ByExtension{"css", "text/css"},
    ByExtension{"less", "text/css"},
    ByExtension{"sass", "text/css"},
    ByExtension{"styl", "text/css"},
    ByExtension{"csv", "text/csv"},
    ByExtension{"html", "text/html"},
    ByExtension{"ico", "image/vnd.microsoft.icon"},
    ByExtension{"js", "text/javascript"},
    ByExtension{"mjs", "text/javascript"},
    ByExtension{"json", "application/json"},
    ByExtension{"jsonld", "application/ld+json"},
    ByExtension{"mp4", "video/mp4"},
    ByExtension{"rtf", "application/rtf"},
    ByExtension{"svg", "image/svg+xml"},
    ByExtension{"txt", "text/plain"},
    // What the UI build emits beyond the list above.
    ByExtension{"wasm", "application/wasm"},
    ByExtension{"woff", "font/woff"},
    ByExtension{"woff2", "font/woff2"},
    ByExtension{"ttf", "font/ttf"},
    ByExtension{"otf", "font/otf"},
    ByExtension{"png", "image/png"},
    ByExtension{"jpg", "image/jpeg"},
    ByExtension{"jpeg", "image/jpeg"},
    ByExtension{"gif", "image/gif"},
    ByExtension{"webp", "image/webp"},
    ByExtension{"avif", "image/avif"},
    ByExtension{"map", "application/json"},
    ByExtension{"webmanifest", "application/manifest+json"},
    ByExtension{"xml", "application/xml"},
    ByExtension{"pdf", "application/pdf"},
    ByExtension{"mp3", "audio/mpeg"},
    ByExtension{"wav", "audio/wav"},
    ByExtension{"webm", "video/webm"},
};

}  // namespace

std::string content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  const bool svg = path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
  if (!svg) {
    if (auto sniffed = sniff(bytes)) return std::string(*sniffed);
  }
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    // Everything after the last dot counts, so "/assets/index-abc.js" gives "js", while "/a.b/c"
    // gives "b/c", which matches no row and falls through to HTML.
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& e : kByExtension) {
      if (e.ext == ext) return std::string(e.type);
    }
  }
  // Interface routes have no extension and are answered with the page.
  return "text/html";
}

}  // namespace corvane::assets
