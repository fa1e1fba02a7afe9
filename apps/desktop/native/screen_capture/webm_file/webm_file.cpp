/*
 * Turns a live muxer's byte stream into a WebM file whose header states a duration. SliceFile
 * holds appended bytes until write_slice; on the first slices, scan_header looks for the end of
 * the header and add_duration rebuilds it with an 8-byte float whose place is remembered. Later
 * slices go after the earlier ones, and that float is then overwritten in place. The scanning,
 * patching and read_duration_ms functions share one small element reader, which takes each element
 * as an id, a size and content. A stream that cannot be patched is written as it came, without a
 * duration.
 */
#include "screen_capture/webm_file/webm_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "screen_capture/recorder/files/fs.hpp"

namespace corvane::webm_file {
namespace {

// Ids are kept with their length marker bits, just as read_element puts them together, so they
// compare directly; only sizes have the marker removed.
constexpr std::uint32_t kEbml = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kDuration = 0x4489;
constexpr std::uint32_t kTimecodeScale = 0x2AD7B1;
// A live header is a few hundred bytes; past this it is not coming.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;

struct Element {
  std::uint32_t id = 0;
  std::uint64_t size = 0;
  bool unknown_size = false;
  std::size_t header_len = 0;  // of the id and the size
};

// NeedMore can turn into Ok when more bytes arrive; Bad cannot, however many follow.
enum class Read { Ok, NeedMore, Bad };

// The count of leading zero bits gives the length: 0x81 is 1 byte, 0x42 is 2, 0x1A is 4. A zero
// byte has no marker within 8 bits and gives 0, which callers treat as bad.
int vint_length(std::uint8_t first) {
  for (int len = 1; len <= 8; ++len)
    if (first & (0x80 >> (len - 1))) return len;
  return 0;
}

Read read_element(std::span<const std::uint8_t> b, std::size_t pos, Element& e) {
  if (pos >= b.size()) return Read::NeedMore;
  const int id_len = vint_length(b[pos]);
  if (id_len == 0 || id_len > 4) return Read::Bad;
  // Equality counts as too short as well, since at least one size byte must follow the id.
  if (pos + id_len >= b.size()) return Read::NeedMore;
  e.id = 0;
  for (int i = 0; i < id_len; ++i) e.id = (e.id << 8) | b[pos + i];
  const std::size_t at = pos + id_len;
  const int size_len = vint_length(b[at]);
  if (size_len == 0) return Read::Bad;
  if (at + size_len > b.size()) return Read::NeedMore;
  // The mask removes the length marker: 0x84 has length 1, so 0x84 & 0x7F is a size of 4. For an
  // 8-byte size the mask is 0, so 0x01 followed by seven 0xFF bytes starts as 0 == 0 and stays all
  // ones, which means unknown.
  std::uint64_t v = b[at] & (0xFF >> size_len);
  bool all_ones = v == (0xFFu >> size_len);
  for (int i = 1; i < size_len; ++i) {
    v = (v << 8) | b[at + i];
    all_ones = all_ones && b[at + i] == 0xFF;
  }
  e.size = v;
  e.unknown_size = all_ones;
  e.header_len = id_len + size_len;
  return Read::Ok;
}

std::uint64_t read_uint(std::span<const std::uint8_t> b) {
  std::uint64_t v = 0;
  for (auto c : b) v = (v << 8) | c;
  return v;
}

void put_be(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Big-endian whatever the machine's byte order, as read_duration_ms expects: 1000.0 becomes 40 8F
// 40 and five zero bytes.
std::array<std::uint8_t, 8> float_bytes(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::array<std::uint8_t, 8> out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * (7 - i)));
  return out;
}

// Past the EBML header and into the Segment: where its children start.
Read open_segment(std::span<const std::uint8_t> b, std::size_t& pos, bool& unknown_size) {
  Element e;
  pos = 0;
  if (auto r = read_element(b, pos, e); r != Read::Ok) return r;
  if (e.id != kEbml || e.unknown_size) return Read::Bad;
  // This may land past the end of the bytes; the next read_element then answers NeedMore. With a
  // 5-byte element header and 4 bytes of content, the Segment starts at 9.
  pos += e.header_len + e.size;
  if (auto r = read_element(b, pos, e); r != Read::Ok) return r;
  if (e.id != kSegment) return Read::Bad;
  unknown_size = e.unknown_size;
  pos += e.header_len;
  return Read::Ok;
}

}  // namespace

// Keeps no state between calls: each one walks again from the first byte, so the caller must pass
// everything held so far.
HeaderScan scan_header(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 0;
  bool unknown = false;
  const Read opened = open_segment(bytes, pos, unknown);
  if (opened == Read::Bad || (opened == Read::Ok && !unknown)) return {HeaderScan::Kind::Unpatchable, 0};
  if (opened == Read::Ok) {
    while (true) {
      Element e;
      const Read r = read_element(bytes, pos, e);
      if (r == Read::Bad) return {HeaderScan::Kind::Unpatchable, 0};
      if (r == Read::NeedMore) break;
      // Tested before the unknown-size check, because a live Cluster has an unknown size itself.
      // Any other child without a size cannot be stepped over.
      if (e.id == kCluster) return {HeaderScan::Kind::Found, pos};
      if (e.unknown_size) return {HeaderScan::Kind::Unpatchable, 0};
      pos += e.header_len + e.size;
    }
  }
  if (bytes.size() > kMaxHeaderBytes) return {HeaderScan::Kind::Unpatchable, 0};
  return {HeaderScan::Kind::NeedMore, 0};
}

// Only Info grows. This relies on scan_header having accepted just a Segment of unknown size,
// which needs no correction when its content gets longer.
std::optional<HeaderPatch> add_duration(std::span<const std::uint8_t> header) {
  std::size_t pos = 0;
  bool unknown = false;
  if (open_segment(header, pos, unknown) != Read::Ok) return std::nullopt;
  while (pos < header.size()) {
    Element e;
    if (read_element(header, pos, e) != Read::Ok || e.unknown_size) return std::nullopt;
    const std::size_t content = pos + e.header_len, end = content + e.size;
    if (end > header.size()) return std::nullopt;
    if (e.id != kInfo) {
      pos = end;
      continue;
    }
    // The Info's children, without a Duration of its own.
    HeaderPatch patch;
    std::vector<std::uint8_t> children;
    for (std::size_t at = content; at < end;) {
      Element c;
      if (read_element(header, at, c) != Read::Ok || c.unknown_size) return std::nullopt;
      const std::size_t c_end = at + c.header_len + c.size;
      if (c_end > end) return std::nullopt;
      // At most 8 bytes fit the 64-bit result, and a zero scale is ignored because write_duration
      // divides by it.
      if (c.id == kTimecodeScale && c.size >= 1 && c.size <= 8) {
        const auto scale = read_uint(header.subspan(at + c.header_len, c.size));
        if (scale > 0) patch.timecode_scale_ns = scale;
      }
      // An earlier Duration is dropped, so the one added below is the only one.
      if (c.id != kDuration) children.insert(children.end(), header.begin() + at, header.begin() + c_end);
      at = c_end;
    }
    // The float follows a 2-byte id and a 1-byte size. With 11 bytes of other children it is at 14
    // in Info's content; if Info starts at 21, its 12-byte id and size put the float at 21 + 12 +
    // 14 = 47.
    const std::size_t duration_at = children.size() + 3;
    children.insert(children.end(), {0x44, 0x89, 0x88});
    children.resize(children.size() + 8, 0);
    auto& out = patch.header;
    out.assign(header.begin(), header.begin() + pos);
    put_be(out, kInfo, 4);
    out.push_back(0x01);  // the size as an 8-byte number
    put_be(out, children.size(), 7);
    patch.duration_offset = out.size() + duration_at;
    out.insert(out.end(), children.begin(), children.end());
    out.insert(out.end(), header.begin() + end, header.end());
    return patch;
  }
  return std::nullopt;
}

std::optional<double> read_duration_ms(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Only the first 64 KiB are looked at; an Info that does not end within them gives no duration.
  std::vector<std::uint8_t> b(64 * 1024);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  b.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t pos = 0;
  bool unknown = false;
  if (open_segment(b, pos, unknown) != Read::Ok) return std::nullopt;
  while (pos < b.size()) {
    Element e;
    if (read_element(b, pos, e) != Read::Ok || e.id == kCluster || e.unknown_size) return std::nullopt;
    const std::size_t content = pos + e.header_len, end = content + e.size;
    if (end > b.size()) return std::nullopt;
    if (e.id != kInfo) {
      pos = end;
      continue;
    }
    std::uint64_t scale = 1'000'000;
    std::optional<double> duration;
    for (std::size_t at = content; at < end;) {
      Element c;
      if (read_element(b, at, c) != Read::Ok || c.unknown_size || at + c.header_len + c.size > end) return std::nullopt;
      auto value = std::span<const std::uint8_t>(b).subspan(at + c.header_len, c.size);
      if (c.id == kTimecodeScale && c.size >= 1 && c.size <= 8 && read_uint(value) > 0) scale = read_uint(value);
      if (c.id == kDuration && c.size == 8) duration = std::bit_cast<double>(read_uint(value));
      if (c.id == kDuration && c.size == 4)
        duration = std::bit_cast<float>(static_cast<std::uint32_t>(read_uint(value)));
      at += c.header_len + c.size;
    }
    if (!duration) return std::nullopt;
    // Scaled after the loop, so the order of the two children does not matter: 2500 ticks of
    // 1,000,000 ns give 2500 ms.
    return *duration * static_cast<double>(scale) / 1e6;
  }
  return std::nullopt;
}

Result<SliceFile> SliceFile::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Cannot create the recording file: " + recorder::files::fs_error(errno).text);
  return SliceFile(fd);
}

// The source is left with -1, so its destructor does not close the descriptor now owned here.
SliceFile::SliceFile(SliceFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      pending_(std::move(o.pending_)),
      header_done_(o.header_done_),
      duration_at_(o.duration_at_),
      timecode_scale_ns_(o.timecode_scale_ns_),
      written_(o.written_) {}

SliceFile& SliceFile::operator=(SliceFile&& o) noexcept {
  // Without this check, assigning an object to itself would close the descriptor it goes on using.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    pending_ = std::move(o.pending_);
    header_done_ = o.header_done_;
    duration_at_ = o.duration_at_;
    timecode_scale_ns_ = o.timecode_scale_ns_;
    written_ = o.written_;
  }
  return *this;
}

// Closes without syncing or reporting errors; finish() does both.
SliceFile::~SliceFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SliceFile::append(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

Result<void> SliceFile::write_all(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  if (fd_ < 0) return fail("The recording file is closed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Each write names its own offset, so rewriting the duration near the start does not move
    // where the next slice goes. A short write continues from the bytes already done.
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Cannot write the recording file: " + recorder::files::fs_error(errno).text);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> SliceFile::write_duration(std::uint64_t duration_ns) {
  if (!duration_at_) return {};
  // Nanoseconds become ticks of the file's own scale: 1,000,000,000 / 1,000,000 is 1000.0.
  const auto bytes = float_bytes(static_cast<double>(duration_ns) / static_cast<double>(timecode_scale_ns_));
  return write_all(bytes, *duration_at_);
}

Result<std::optional<SliceWritten>> SliceFile::write_slice(std::uint64_t duration_ns) {
  std::vector<std::uint8_t> out;
  if (!header_done_) {
    const HeaderScan scan = scan_header(pending_);
    if (scan.kind == HeaderScan::Kind::NeedMore) return std::optional<SliceWritten>();
    // Decided once, even when the header cannot be patched: later slices do not start with a
    // header and must not be scanned for one.
    header_done_ = true;
    std::optional<HeaderPatch> patch;
    if (scan.kind == HeaderScan::Kind::Found)
      patch = add_duration(std::span<const std::uint8_t>(pending_).first(scan.header_end));
    if (patch) {
      duration_at_ = written_ + patch->duration_offset;
      timecode_scale_ns_ = patch->timecode_scale_ns;
      out = std::move(patch->header);
      out.insert(out.end(), pending_.begin() + scan.header_end, pending_.end());
    } else {
      out = std::move(pending_);
    }
  } else {
    out = std::move(pending_);
  }
  // The patched path only copied from the held bytes, so without this they would be written again
  // with the next slice.
  pending_ = {};
  if (out.empty()) return std::optional<SliceWritten>();
  // One write for the whole slice: a crash stops before or after it.
  if (auto ok = write_all(out, written_); !ok) return fail(ok.error());
  const SliceWritten slice{written_, out.size()};
  written_ += out.size();
  // Comes after the slice's own bytes, so the header does not state a time whose data has yet to
  // be written.
  if (auto ok = write_duration(duration_ns); !ok) return fail(ok.error());
  return std::optional<SliceWritten>(slice);
}

Result<void> SliceFile::finish(std::uint64_t duration_ns) {
  auto last = write_slice(duration_ns);
  if (!last) return fail(last.error());
  if (!pending_.empty()) {  // never a whole header: keep what there is
    if (auto ok = write_all(pending_, written_); !ok) return fail(ok.error());
    written_ += pending_.size();
    pending_ = {};
  }
  if (fd_ >= 0) {
    // Taken out of the object first, so the destructor cannot close it a second time, even if a
    // step below fails.
    const int fd = std::exchange(fd_, -1);
    const bool synced = ::fsync(fd) == 0;
    // Saved at once because close may change errno. The close stands first in the condition, so it
    // runs even when the sync failed.
    const int sync_errno = errno;
    if (::close(fd) != 0 || !synced)
      return fail("Cannot finish the recording file: " + recorder::files::fs_error(synced ? errno : sync_errno).text);
  }
  return {};
}

}  // namespace corvane::webm_file
