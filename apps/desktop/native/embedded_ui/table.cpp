/*
 * Finds embedded files by path through a perfect hash and unpacks them. find_asset hashes the path
 * to a slot and confirms the stored path, and lookup_asset then decompresses that entry afresh on
 * each call. page_hashes repeats the slot search over the separate page list, with the same hash
 * key but its own displacements.
 */
#include <brotli/decode.h>

#include <array>
#include <memory>

#include "embedded_ui/assets.hpp"

namespace corvane::assets {
namespace {

constexpr std::size_t kStep = 4096;

// Decodes one whole Brotli stream in 4,096-byte steps; none when the stream
// is damaged or truncated.
std::optional<std::vector<std::uint8_t>> decompress(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::array<std::uint8_t, kStep> buffer;
  const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::size_t offset = 0;
  for (;;) {
    std::size_t avail_in = std::min(kStep, stream.size() - offset);
    const std::uint8_t* next_in = data + offset;
    const std::size_t chunk = avail_in;
    BrotliDecoderResult result;
    // One input chunk can expand to far more than the buffer, so output is drained until the
    // decoder stops asking for room.
    do {
      std::size_t avail_out = buffer.size();
      std::uint8_t* next_out = buffer.data();
      result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.insert(out.end(), buffer.data(), next_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Advances only by the bytes the decoder took. A 5,000-byte stream is fed as 4,096 and then
    // 904 bytes.
    offset += chunk - avail_in;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after the stream mean the entry is not what the build wrote.
      if (offset != stream.size() || avail_in != 0) return std::nullopt;
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // Needs more input.
    if (offset >= stream.size()) return std::nullopt;
  }
}

}  // namespace

std::optional<std::size_t> find_asset(const AssetTable& table, std::string_view path) {
  if (table.displacements.empty() || table.files.empty()) return std::nullopt;
  const auto index = phf_index(phf_hash(table.key, path), table.displacements, table.files.size());
  // An unknown path also hashes to some slot, so only this comparison tells a hit from a miss.
  if (table.files[index].path != path) return std::nullopt;
  return index;
}

// None means either an unknown path or a stream that failed to decode; callers cannot tell the two
// apart.
std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view path) {
  const auto index = find_asset(table, path);
  if (!index) return std::nullopt;
  return decompress(table.files[*index].compressed);
}

std::span<const CspHashEntry> page_hashes(const AssetTable& table, std::string_view path) {
  if (table.page_displacements.empty() || table.pages.empty()) return {};
  const auto index = phf_index(phf_hash(table.key, path), table.page_displacements, table.pages.size());
  if (table.pages[index].path != path) return {};
  return table.pages[index].hashes;
}

}  // namespace corvane::assets
