#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "framework/testing/temp_dir.hpp"
#include "screen_capture/webm_file/webm_file.hpp"

namespace corvane::webm_file {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void add(Bytes& b, std::initializer_list<std::uint8_t> v) { b.insert(b.end(), v); }

// A live muxer's output, as matroskamux writes it: EBML header, a Segment of
// unknown size, Info (without Duration), Tracks, then Clusters of unknown size.
Bytes header() {
  Bytes info;
  add(info, {0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40});
  add(info, {0x4D, 0x80, 0x81, 'g'});
  Bytes b;
  add(b, {0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x82, 0x81, 'w'});
  add(b, {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  add(b, {0x15, 0x49, 0xA9, 0x66, static_cast<std::uint8_t>(0x80 | info.size())});
  b.insert(b.end(), info.begin(), info.end());
  add(b, {0x16, 0x54, 0xAE, 0x6B, 0x82, 0xAE, 0x80});  // Tracks {TrackEntry {}}
  return b;
}

Bytes cluster(std::uint8_t fill) {
  Bytes b;
  add(b, {0x1F, 0x43, 0xB6, 0x75, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  add(b, {0xE7, 0x81, 0x00, 0xA3, 0x84, 0x81, 0x00, 0x00, fill});  // Timecode, SimpleBlock
  return b;
}

Bytes read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(WebmHeader, FoundOnlyOnceTheFirstClusterStarts) {
  Bytes stream = header();
  const std::size_t end = stream.size();
  auto c = cluster(1);
  stream.insert(stream.end(), c.begin(), c.end());
  for (std::size_t n = 0; n < end + 12; ++n)  // up to the Cluster's id and size
    EXPECT_EQ(scan_header(std::span(stream).first(n)).kind, HeaderScan::Kind::NeedMore) << n;
  auto found = scan_header(std::span(stream).first(end + 12));
  EXPECT_EQ(found.kind, HeaderScan::Kind::Found);
  EXPECT_EQ(found.header_end, end);
}

TEST(WebmHeader, OnlyALiveStreamIsPatched) {
  Bytes known = header();
  known[4] = 0x88;  // a Segment of known size: a finished file, not ours to change
  std::fill(known.begin() + 5, known.begin() + 12, 0);
  known[11] = 0x40;
  EXPECT_EQ(scan_header(known).kind, HeaderScan::Kind::Unpatchable);
  EXPECT_EQ(scan_header(Bytes{0x00, 0x01, 0x02, 0x03, 0x04}).kind, HeaderScan::Kind::Unpatchable);
  EXPECT_EQ(scan_header(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}).kind, HeaderScan::Kind::Unpatchable);
}

TEST(SliceFile, WritesWholeSlicesWithTheDurationInTheHeader) {
  corvane::testing::TempDir dir;
  const auto path = dir.path() / "a.webm";
  auto file = SliceFile::create(path);
  ASSERT_TRUE(file) << file.error();
  // The header comes in pieces, as the muxer pushes it.
  Bytes h = header();
  file->append(std::span(h).first(10));
  auto none = file->write_slice(0);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);  // no whole header yet: nothing written
  EXPECT_EQ(fs::file_size(path), 0u);
  file->append(std::span(h).subspan(10));
  file->append(cluster(1));
  auto first = file->write_slice(1000'000'000);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->offset, 0u);
  EXPECT_EQ(file->pending_bytes(), 0u);  // freed once written
  EXPECT_EQ(fs::file_size(path), file->whole_bytes());
  EXPECT_NEAR(read_duration_ms(path).value_or(-1), 1000.0, 1e-6);

  file->append(cluster(2));
  auto second = file->write_slice(2'500'000'000);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->offset, (*first)->size);
  EXPECT_NEAR(read_duration_ms(path).value_or(-1), 2500.0, 1e-6);
  // What is held but not written is not in the file: a crash now keeps 2.5 s.
  file->append(cluster(3));
  EXPECT_EQ(fs::file_size(path), file->whole_bytes());
  ASSERT_TRUE(file->finish(3'000'000'000));
  EXPECT_NEAR(read_duration_ms(path).value_or(-1), 3000.0, 1e-6);

  // The clusters are as the muxer wrote them, after the longer header.
  const Bytes out = read(path);
  Bytes tail;
  for (auto n : {1, 2, 3}) {
    auto c = cluster(static_cast<std::uint8_t>(n));
    tail.insert(tail.end(), c.begin(), c.end());
  }
  ASSERT_GT(out.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), out.end() - tail.size()));
  EXPECT_EQ(out.size(), h.size() + tail.size() + 11 + 7);  // Duration, and Info's size now takes 8 bytes
}

TEST(SliceFile, RefusesAnExistingFileOrALink) {
  corvane::testing::TempDir dir;
  std::ofstream(dir.path() / "taken.webm") << "x";
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "link.webm");
  EXPECT_FALSE(SliceFile::create(dir.path() / "taken.webm"));
  EXPECT_FALSE(SliceFile::create(dir.path() / "link.webm"));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

TEST(SliceFile, AStreamThatNeverBecomesWebmIsStillKept) {
  corvane::testing::TempDir dir;
  auto file = SliceFile::create(dir.path() / "odd.webm");
  ASSERT_TRUE(file);
  file->append(Bytes{1, 2, 3});
  ASSERT_TRUE(file->finish(0));
  EXPECT_EQ(read(dir.path() / "odd.webm"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(read_duration_ms(dir.path() / "odd.webm"));
}

}  // namespace
}  // namespace corvane::webm_file
