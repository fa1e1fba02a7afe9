#pragma once
// Verified update packages: their kind, ZIP archives, and the executable inside.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "updater/error.hpp"

namespace corvane::updater {

enum class PackageKind { Zip, WindowsExe, Msi, Elf };

// From the first bytes; none for anything else.
std::optional<PackageKind> detect_package_kind(std::span<const std::uint8_t> bytes);

// A ZIP archive read from memory. Opening checks every entry: an absolute
// path, a ".." component or a link refuses the whole archive.
class ZipPackage {
 public:
  struct Entry {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
  };

  static Result<ZipPackage, UpdaterError> open(std::span<const std::uint8_t> bytes, std::uint64_t max_unpacked_bytes);
  ZipPackage(ZipPackage&&) noexcept;
  ZipPackage& operator=(ZipPackage&&) noexcept;
  ~ZipPackage();

  const std::vector<Entry>& entries() const { return entries_; }
  Result<std::vector<std::uint8_t>, UpdaterError> read(std::size_t index) const;
  // Writes every entry below `dir`, which must exist; never outside it.
  Result<void, UpdaterError> extract_all(const std::filesystem::path& dir) const;

 private:
  ZipPackage() = default;
  struct Impl;
  Impl* impl_ = nullptr;
  std::vector<Entry> entries_;
};

// Whether an archive entry name stays inside the extraction directory.
bool is_safe_entry_name(std::string_view name);

// An ELF executable for this machine (64-bit, little-endian, this CPU).
Result<void, UpdaterError> check_native_executable(std::span<const std::uint8_t> bytes);

// The executable a Linux package carries: the package itself, or the file of
// a ZIP package named like the running program (`program_name`, the last part
// of its path); an archive without one is refused, whatever else it holds.
Result<std::vector<std::uint8_t>, UpdaterError> executable_from_package(std::span<const std::uint8_t> package,
                                                                        std::string_view program_name,
                                                                        std::uint64_t max_unpacked_bytes);

// Replaces `target` by `contents` atomically: a new file beside it with the
// same permission bits, flushed to disk, renamed over the old one, and the
// directory flushed. The old file stays untouched on any failure.
Result<void, UpdaterError> replace_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> contents);

}  // namespace corvane::updater
