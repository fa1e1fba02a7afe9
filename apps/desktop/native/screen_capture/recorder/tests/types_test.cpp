/*
 * Covers the two text formats of the recorder types: capture source ids read by
 * parse_capture_source_id, and start errors written by to_json. Both tests run a table of inputs
 * against exact results, so the tables serve as the list of accepted and refused forms.
 */
#include "screen_capture/recorder/types.hpp"

#include <gtest/gtest.h>

namespace corvane::recorder {
namespace {

using Kind = CaptureSourceId::Kind;

TEST(CaptureSourceIdParse, AcceptsOnlyPrefixAndUnsigned32BitDecimal) {
  struct Case {
    // A std::string rather than a C string, so that the row with an embedded NUL keeps all ten
    // bytes and reaches the parser whole.
    std::string text;
    std::optional<CaptureSourceId> expected;
  } cases[] = {
      {"monitor-0", CaptureSourceId{Kind::Monitor, 0}},
      {"monitor-007", CaptureSourceId{Kind::Monitor, 7}},
      {"window-+7", CaptureSourceId{Kind::Window, 7}},
      {"monitor-4294967295", CaptureSourceId{Kind::Monitor, 4294967295u}},
      {"window-0000000000004294967295", CaptureSourceId{Kind::Window, 4294967295u}},
      {"window-123456", CaptureSourceId{Kind::Window, 123456}},
      {"portal-3", CaptureSourceId{Kind::Portal, 3}},
      {"portal-", std::nullopt},
      {"portal3", std::nullopt},
      {"monitor-", std::nullopt},
      {"monitor-+", std::nullopt},
      {"window-+-1", std::nullopt},
      {"window-++1", std::nullopt},
      {"monitor--1", std::nullopt},
      {"Monitor-1", std::nullopt},
      {"screen-1", std::nullopt},
      {"window-1 ", std::nullopt},
      {" window-1", std::nullopt},
      {"window- 1", std::nullopt},
      {"monitor-4294967296", std::nullopt},
      {"monitor-18446744073709551617", std::nullopt},  // would wrap to 1 in 64 bits
      {"monitor-99999999999999999999999", std::nullopt},
      {"monitor-1e3", std::nullopt},
      {"monitor-0x10", std::nullopt},
      {"monitor-\xD9\xA1", std::nullopt},  // an Arabic-Indic digit
      {std::string("monitor-1\0", 10), std::nullopt},
      {"", std::nullopt},
      {"window", std::nullopt},
  };
  // Accepted rows compare kind and number together: "monitor-007" must give Monitor 7, and
  // "window-+7" Window 7. The upper bound is tested from both sides, with 4294967295 accepted and
  // 4294967296 refused.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_capture_source_id(c.text), c.expected) << c.text;
  }
}

TEST(StartRecordingErrorWire, KindThenMessage) {
  const std::pair<StartRecordingErrorKind, const char*> kinds[] = {
      {StartRecordingErrorKind::Permission, "permission"},
      {StartRecordingErrorKind::SourceNotFound, "sourceNotFound"},
      {StartRecordingErrorKind::LowDisk, "lowDisk"},
      {StartRecordingErrorKind::Failed, "failed"},
  };
  for (const auto& [kind, text] : kinds) {
    // Compares the dumped text rather than parsed JSON, so kind standing before message is checked
    // as well.
    EXPECT_EQ((StartRecordingError{kind, "m"}).to_json().dump(),
              std::string(R"({"kind":")") + text + R"(","message":"m"})");
  }
}

}  // namespace
}  // namespace corvane::recorder
