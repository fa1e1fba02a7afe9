#pragma once
// A WebM file written one slice at a time from a live muxer's output, so a
// crash leaves a file that plays to its last whole slice. The muxer writes
// no duration into a live stream; the header is given one, rewritten after
// every slice.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/result.hpp"

namespace corvane::webm_file {

// Where the duration lives in a header that got one.
struct HeaderPatch {
  std::vector<std::uint8_t> header;   // the rewritten header
  std::uint64_t duration_offset = 0;  // of the 8-byte float in `header`
  std::uint64_t timecode_scale_ns = 1'000'000;
};

// Scans `bytes` (the start of a muxer's output) for the end of the header:
// the first Cluster inside a Segment of unknown size. None while more bytes
// are needed. The second member is where the header ends in `bytes`.
struct HeaderScan {
  enum class Kind { NeedMore, Found, Unpatchable } kind = Kind::NeedMore;
  std::size_t header_end = 0;
};
HeaderScan scan_header(std::span<const std::uint8_t> bytes);
// The header `bytes[0, header_end)` with a Duration element in its Info.
std::optional<HeaderPatch> add_duration(std::span<const std::uint8_t> header);

// The Duration a WebM file's header states, in ms; none when it has none.
std::optional<double> read_duration_ms(const std::filesystem::path& path);

struct SliceWritten {
  std::uint64_t offset = 0, size = 0;
};

class SliceFile {
 public:
  // Creates the file; an existing file or a link is refused.
  static Result<SliceFile> create(const std::filesystem::path& path);
  SliceFile(SliceFile&&) noexcept;
  SliceFile& operator=(SliceFile&&) noexcept;
  ~SliceFile();

  // The muxer's next bytes; held until the slice is written.
  void append(std::span<const std::uint8_t> bytes);
  std::uint64_t pending_bytes() const { return pending_.size(); }
  // Writes what is held as one slice (none until the header is whole), then
  // the duration. The held bytes are freed.
  Result<std::optional<SliceWritten>> write_slice(std::uint64_t duration_ns);
  std::uint64_t whole_bytes() const { return written_; }
  // Writes what is held, the duration, and closes the file.
  Result<void> finish(std::uint64_t duration_ns);

 private:
  explicit SliceFile(int fd) : fd_(fd) {}
  Result<void> write_all(std::span<const std::uint8_t> bytes, std::uint64_t at);
  Result<void> write_duration(std::uint64_t duration_ns);

  int fd_ = -1;
  std::vector<std::uint8_t> pending_;
  bool header_done_ = false;
  std::optional<std::uint64_t> duration_at_;  // file offset of the float
  std::uint64_t timecode_scale_ns_ = 1'000'000;
  std::uint64_t written_ = 0;
};

}  // namespace corvane::webm_file
