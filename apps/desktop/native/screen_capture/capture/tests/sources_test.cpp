/*
 * Tests the source list against a fake capture service. A test fills the service's specs with
 * displays and windows, then spoils single fields: an empty optional makes the matching query
 * fail, and a cleared flag makes the capture fail. The service hands out copies of these specs,
 * and the resulting JSON is checked for order, ids, names, keys and errors. Thumbnails are checked
 * by decoding one back to pixels or by expecting null.
 */
#include "screen_capture/capture/sources.hpp"

#include <gtest/gtest.h>

#include "screen_capture/capture/tests/jpeg_check.hpp"

namespace corvane::capture {
namespace {

// A picture with all four bytes of every pixel at 128 and no padding between rows.
Picture gray(std::uint32_t w, std::uint32_t h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.stride = w * 4;
  p.pixels.assign(p.stride * h, 128);
  return p;
}

// Turns an empty optional into a failure with the given text, which is how a spec makes a single
// query fail.
template <class T>
Result<T> ok_or(std::optional<T> v, const char* error) {
  if (v) return *v;
  return fail(error);
}

struct FakeDisplay final : DisplaySource {
  std::uint64_t id;
  std::optional<std::uint32_t> w, h;
  std::optional<bool> primary;
  bool capturable = true;
  std::uint64_t handle() const override { return id; }
  Result<std::uint32_t> width() override { return ok_or(w, "width unreadable"); }
  Result<std::uint32_t> height() override { return ok_or(h, "height unreadable"); }
  Result<bool> is_primary() override { return ok_or(primary, "primary unreadable"); }
  Result<Picture> capture() override {
    if (!capturable) return fail("capture failed");
    return gray(w.value_or(1), h.value_or(1));
  }
};

struct FakeWindow final : WindowSource {
  std::uint64_t id;
  std::optional<bool> minimized = false;
  std::optional<std::uint32_t> w = 640, h = 480;
  std::optional<std::string> name;
  bool capturable = true;
  // Points to a counter owned by the test. Copies of the spec share it, so captures made through
  // the service's copies are still counted.
  int* captures = nullptr;
  std::uint64_t handle() const override { return id; }
  Result<bool> is_minimized() override { return ok_or(minimized, "gone"); }
  Result<std::uint32_t> width() override { return ok_or(w, "gone"); }
  Result<std::uint32_t> height() override { return ok_or(h, "gone"); }
  Result<std::string> title() override { return ok_or(name, "gone"); }
  Result<Picture> capture() override {
    if (captures) ++*captures;
    if (!capturable) return fail("gone");
    return gray(*w, *h);
  }
};

struct FakeService final : CaptureService {
  std::optional<std::string> display_error, window_error;
  std::vector<FakeDisplay> display_specs;
  std::vector<FakeWindow> window_specs;
  int enumerations = 0;
  Result<std::vector<std::unique_ptr<DisplaySource>>> displays() override {
    ++enumerations;
    if (display_error) return fail(*display_error);
    std::vector<std::unique_ptr<DisplaySource>> out;
    // The caller owns the sources it gets, so each call makes new copies and the specs stay as the
    // test set them.
    for (auto& d : display_specs) out.push_back(std::make_unique<FakeDisplay>(d));
    return out;
  }
  Result<std::vector<std::unique_ptr<WindowSource>>> windows() override {
    ++enumerations;
    if (window_error) return fail(*window_error);
    std::vector<std::unique_ptr<WindowSource>> out;
    for (auto& w : window_specs) out.push_back(std::make_unique<FakeWindow>(w));
    return out;
  }
};

FakeDisplay display(std::uint64_t id, std::uint32_t w, std::uint32_t h, bool primary) {
  FakeDisplay d;
  d.id = id;
  d.w = w;
  d.h = h;
  d.primary = primary;
  return d;
}

FakeWindow window(std::uint64_t id, std::string title) {
  FakeWindow w;
  w.id = id;
  w.name = std::move(title);
  return w;
}

TEST(CaptureSources, DisplaysFirstNumberedFromOneThenWindowsInServiceOrder) {
  FakeService s;
  s.display_specs = {display(65, 1920, 1080, false), display(66, 1000, 1000, true)};
  s.window_specs = {window(0x1'0000'0007ull, "Editor"), window(9, "Browser")};
  // A window that cannot be captured stays in the list with a null thumbnail.
  s.window_specs[1].capturable = false;

  auto r = list_capture_sources_impl(s);
  ASSERT_TRUE(r.ok()) << r.error();
  const Json& list = *r;
  ASSERT_EQ(list.size(), 4u);

  EXPECT_EQ(list[0]["id"], "monitor-65");
  EXPECT_EQ(list[0]["name"], "Screen 1");
  EXPECT_EQ(list[0]["screenNumber"], 1);
  EXPECT_EQ(list[0]["isPrimary"], false);
  EXPECT_EQ(list[1]["name"], "Screen 2 (Primary)");
  EXPECT_EQ(list[1]["screenNumber"], 2);
  EXPECT_EQ(list[1]["isPrimary"], true);
  EXPECT_EQ(list[1]["sourceType"], "screen");

  EXPECT_EQ(list[2]["id"], "window-7");  // the low 32 bits of the handle
  EXPECT_EQ(list[2]["name"], "Editor");
  EXPECT_EQ(list[2]["sourceType"], "window");
  EXPECT_EQ(list[3]["id"], "window-9");
  // Windows must lack these two display keys altogether, not carry them as null.
  for (int i : {2, 3}) {
    EXPECT_FALSE(list[i].contains("screenNumber"));
    EXPECT_FALSE(list[i].contains("isPrimary"));
    EXPECT_TRUE(list[i].contains("thumbnail"));
  }
  EXPECT_TRUE(list[3]["thumbnail"].is_null());

  auto thumb = testing::decode_data_url(list[0]["thumbnail"].get<std::string>());
  ASSERT_TRUE(thumb.has_value());
  // 1920 x 1080 comes out a quarter as large each way, with its 16:9 shape kept.
  EXPECT_EQ(thumb->width, 480);
  EXPECT_EQ(thumb->height, 270);

  // Wire order of the keys.
  std::vector<std::string> keys;
  // Json is ordered_json, which iterates in insertion order; a plain nlohmann::json would sort the
  // keys and hide a change.
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "sourceType", "thumbnail", "width", "height", "screenNumber",
                                            "isPrimary"}));
  keys.clear();
  for (auto it = list[2].begin(); it != list[2].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "sourceType", "thumbnail", "width", "height"}));
}

TEST(CaptureSources, WindowsThatCannotBeShownOrReadAreLeftOutBeforeAnyCapture) {
  int captures = 0;
  auto w = [&](std::uint64_t id, std::string title) {
    auto fw = window(id, std::move(title));
    fw.captures = &captures;
    return fw;
  };
  FakeService s;
  s.window_specs = {w(1, "minimised"), w(2, ""),        w(3, "zero width"), w(4, "zero height"),
                    w(5, "gone"),      w(6, "no size"), w(7, "no title"),   w(8, "kept")};
  // Each of the first seven windows has one defect; window 2 already got its empty title above.
  // The last stays intact.
  s.window_specs[0].minimized = true;
  s.window_specs[2].w = 0;
  s.window_specs[3].h = 0;
  s.window_specs[4].minimized.reset();
  s.window_specs[5].h.reset();
  s.window_specs[6].name.reset();
  auto r = list_capture_sources_impl(s);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["name"], "kept");
  // Only the kept window may cost a capture, so the count shows that the checks ran first.
  EXPECT_EQ(captures, 1);
}

TEST(CaptureSources, WholeListFailures) {
  struct Case {
    const char* label;
    std::function<void(FakeService&)> setup;
    std::string error;
  } cases[] = {
      {"monitors", [](FakeService& s) { s.display_error = "no server"; }, "Failed to list monitors: no server"},
      {"windows", [](FakeService& s) { s.window_error = "tree lost"; }, "Failed to list windows: tree lost"},
      {"display width", [](FakeService& s) { s.display_specs[1].w.reset(); }, "width unreadable"},
      {"display height", [](FakeService& s) { s.display_specs[0].h.reset(); }, "height unreadable"},
  };
  for (const auto& c : cases) {
    FakeService s;
    s.display_specs = {display(1, 800, 600, true), display(2, 800, 600, false)};
    s.window_specs = {window(3, "w")};
    // Every case starts from a list that would succeed, so the error comes from this one change.
    // The width case spoils the second display: a finished first record does not save the list.
    c.setup(s);
    auto r = list_capture_sources_impl(s);
    ASSERT_FALSE(r.ok()) << c.label;
    EXPECT_EQ(r.error(), c.error) << c.label;
  }
}

TEST(CaptureSources, PerDisplayFailuresCostOnlyTheFlagOrThumbnail) {
  FakeService s;
  s.display_specs = {display(1, 800, 600, true)};
  // The display is primary in the spec until this line; an unreadable flag must drop the suffix
  // from the name.
  s.display_specs[0].primary.reset();
  s.display_specs[0].capturable = false;
  auto r = list_capture_sources_impl(s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0]["name"], "Screen 1");
  EXPECT_EQ((*r)[0]["isPrimary"], false);
  EXPECT_TRUE((*r)[0]["thumbnail"].is_null());
}

TEST(CaptureSources, TitlesAreMadeValidUtf8) {
  FakeService s;
  // 0xFF, 0xC0 and 0xAF are replaced one by one, and so are the two bytes of the cut-off sequence
  // at the end: five marks in all. The second title starts with a valid four-byte sequence and
  // must pass unchanged.
  s.window_specs = {window(1, "caf\xC3\xA9 \xFF\xC0\xAF ok \xE2\x82"), window(2, "\xF0\x9F\x8E\xA5 rec")};
  auto r = list_capture_sources_impl(s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0]["name"], "caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD ok \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ((*r)[1]["name"], "\xF0\x9F\x8E\xA5 rec");
  // dump() throws on invalid UTF-8 by default, so this covers the whole answer.
  EXPECT_NO_THROW((void)r->dump());
}

}  // namespace
}  // namespace corvane::capture
