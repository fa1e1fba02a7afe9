/*
 * Feeds piece sizes to a ProgressReporter and checks which of them turn into events. The run
 * helper connects a reporter to RecordingEvents, plays the pieces in order and reduces the
 * recorded payloads to pairs of bytes so far and total length. The cases cover a known length, a
 * missing or zero one, saturating arithmetic and a send that throws.
 */
#include <gtest/gtest.h>

#include "recorders.hpp"
#include "updater/commands.hpp"

using corvane::updater::ProgressReporter;
using corvane::updater::testing::RecordingEvents;

namespace {
struct Expect {
  std::uint64_t downloaded;
  std::optional<std::uint64_t> total;
};

std::vector<Expect> run(std::optional<std::uint64_t> total, const std::vector<std::uint64_t>& pieces) {
  RecordingEvents events;
  ProgressReporter progress(events);
  // Pieces are increments, while events carry the running sum: {400, 400, 200} comes back as 400,
  // 800 and 1000.
  for (auto n : pieces) progress.on_chunk(n, total);
  std::vector<Expect> out;
  for (const auto& e : events.events()) {
    EXPECT_EQ(e.label, "main");
    EXPECT_EQ(e.event, "cv:update-progress");
    EXPECT_EQ(e.payload.size(), 2u);
    out.push_back({e.payload.at("downloaded").get<std::uint64_t>(),
                   e.payload.at("total").is_null()
                       ? std::nullopt
                       : std::optional<std::uint64_t>(e.payload.at("total").get<std::uint64_t>())});
  }
  return out;
}
}  // namespace

TEST(Progress, OneEventPerWholePercentWithAKnownLength) {
  auto three = run(1000, {400, 400, 200});
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].downloaded, 400u);
  EXPECT_EQ(three[1].downloaded, 800u);
  EXPECT_EQ(three[2].downloaded, 1000u);
  for (const auto& e : three) EXPECT_EQ(e.total, 1000u);

  auto bytes = run(1000, std::vector<std::uint64_t>(1000, 1));
  // Percents 0 to 100 make 101 events: byte 1 reports 0 %, byte 10 reports 1 %, byte 20 reports 2
  // %, and so on up to byte 1000.
  ASSERT_EQ(bytes.size(), 101u);
  EXPECT_EQ(bytes[0].downloaded, 1u);  // 0 %, the first piece always reports
  for (std::size_t i = 1; i < bytes.size(); ++i) EXPECT_EQ(bytes[i].downloaded, i * 10) << i;

  // Many pieces inside one percent of a large package: one event.
  EXPECT_EQ(run(1'000'000, std::vector<std::uint64_t>(50, 100)).size(), 1u);
}

TEST(Progress, EveryPieceWithoutAUsableLength) {
  auto unknown = run(std::nullopt, {5, 5, 5});
  ASSERT_EQ(unknown.size(), 3u);
  EXPECT_EQ(unknown[2].downloaded, 15u);
  EXPECT_EQ(unknown[0].total, std::nullopt);
  // A total of 0 gives no percent to compare, so each piece reports as with a missing length, yet
  // the payload still carries 0 and not null.
  auto zero = run(0, {5, 5});
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[1].total, 0u);
}

TEST(Progress, SaturatesInsteadOfWrapping) {
  // downloaded × 100 passes 2^64: the product saturates, the percent stays sane.
  constexpr std::uint64_t kHuge = 1ull << 62;
  auto e = run(kHuge, {kHuge / 2, kHuge / 2, 1});
  // 2^61 × 100 saturates to 2^64-1, /2^62 = 3; then saturated again: same percent, no event.
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].downloaded, kHuge / 2);
}

TEST(Progress, AFailedSendChangesNothing) {
  RecordingEvents events;
  events.fail_sends = true;
  ProgressReporter progress(events);
  // The sink throws here. on_chunk must swallow that and still count the 10 bytes, so the next
  // piece reports 20 and not 10.
  progress.on_chunk(10, 100);
  events.fail_sends = false;
  progress.on_chunk(10, 100);
  auto sent = events.events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload["downloaded"], 20);
}
