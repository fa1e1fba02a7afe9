/*
 * Builds the list of recordable sources as JSON, displays first and windows after them. Displays
 * are strict: an unreadable size ends the whole call with an error. Windows are lenient: one that
 * cannot be read or shown is left out and the loop goes on. A failed picture costs either kind no
 * more than its thumbnail, which becomes null.
 */
#include "screen_capture/capture/sources.hpp"

#include "screen_capture/capture/thumbnail.hpp"
#include "screen_capture/recorder/window_guard.hpp"

namespace corvane::capture {

namespace {

Json thumbnail_of(Result<Picture> picture) {
  if (!picture) return nullptr;
  auto url = thumbnail_data_url(*picture);
  if (!url) return nullptr;
  return std::move(*url);
}

// Window titles come from other programs and may hold any bytes; the answer
// must be valid UTF-8.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Length of the sequence as told by its lead byte; 0 marks a byte that cannot start one, such
    // as 0xAF or 0xFF.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len != 0 && i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && len > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // 0xC0 0xAF decodes to 0x2F, below the 0x80 minimum for two bytes, so it is refused as
      // overlong.
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");  // U+FFFD
      // Moves on by one byte only, so valid text right after a broken lead byte is kept.
      i += 1;
    }
  }
  return out;
}

}  // namespace

Result<Json> list_capture_sources_impl(CaptureService& service) {
  auto displays = service.displays();
  if (!displays) return fail("Failed to list monitors: " + displays.error());
  Json out = Json::array();
  std::uint32_t position = 0;
  for (auto& display : *displays) {
    ++position;
    // The id keeps the low 32 bits of the handle: 0x100000007 becomes 7.
    const auto n = static_cast<std::uint32_t>(display->handle());
    auto width = display->width();
    if (!width) return fail(width.error());
    auto height = display->height();
    if (!height) return fail(height.error());
    auto primary = display->is_primary();
    // An unreadable flag counts as not primary; it is no reason to fail.
    const bool is_primary = primary.ok() && *primary;
    Json item = Json::object();
    item["id"] = "monitor-" + std::to_string(n);
    item["name"] = "Screen " + std::to_string(position) + (is_primary ? " (Primary)" : "");
    item["sourceType"] = "screen";
    item["thumbnail"] = thumbnail_of(display->capture());
    item["width"] = *width;
    item["height"] = *height;
    item["screenNumber"] = position;
    item["isPrimary"] = is_primary;
    out.push_back(std::move(item));
  }

  auto windows = service.windows();
  if (!windows) return fail("Failed to list windows: " + windows.error());
  for (auto& window : *windows) {
    auto minimized = window->is_minimized();
    auto width = window->width();
    auto height = window->height();
    // These checks come before capture(), so no picture is taken of a window that will be left
    // out.
    if (!minimized || *minimized) continue;
    if (!width || !height || *width == 0 || *height == 0) continue;
    auto title = window->title();
    if (!title || title->empty()) continue;
    const auto n = static_cast<std::uint32_t>(window->handle());
    Json item = Json::object();
    item["id"] = "window-" + std::to_string(n);
    item["name"] = valid_utf8(*title);
    item["sourceType"] = "window";
    item["thumbnail"] = thumbnail_of(window->capture());
    item["width"] = *width;
    item["height"] = *height;
    out.push_back(std::move(item));
  }
  return out;
}

// Items that are not objects are passed over, since value() throws on them.
bool has_screen(const Json& sources) {
  if (!sources.is_array()) return false;
  for (const auto& s : sources)
    if (s.is_object() && s.value("sourceType", "") == "screen") return true;
  return false;
}

}  // namespace corvane::capture
