#pragma once
// The few file-system calls the recordings folder needs, behind an interface
// so that failures a test cannot provoke for real (a removal or a listing that
// fails while running as root) can be injected.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace corvane::recorder::files {

enum class EntryKind { Regular, Directory, Symlink, Other };

struct FileTime {
  std::int64_t sec = 0;   // since 1970-01-01 00:00 UTC; negative before
  std::int64_t nsec = 0;  // 0..999,999,999
};

struct Metadata {
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;
  FileTime modified;
};

struct FsError {
  int code = 0;      // errno
  std::string text;  // the system's text for it
  bool not_found() const;
};
FsError fs_error(int code);

struct DirEntry {
  std::string name;
  std::filesystem::path path;  // the folder joined with the name
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // One level, without "." and "..". An entry that cannot be read is left out.
  virtual Result<std::vector<DirEntry>, FsError> list(const std::filesystem::path& dir) = 0;
  // Without following a link at the last component.
  virtual Result<Metadata, FsError> symlink_metadata(const std::filesystem::path& path) = 0;
  // Following links.
  virtual Result<Metadata, FsError> metadata(const std::filesystem::path& path) = 0;
  // Removes a file or a link (never its target); never a directory.
  virtual Result<void, FsError> remove_file(const std::filesystem::path& path) = 0;
  // Creates the folder and its missing ancestors; an existing folder is fine.
  virtual Result<void, FsError> create_dir_all(const std::filesystem::path& path) = 0;
};

// The real one, over POSIX calls. Safe to use from any thread.
FileSystem& real_file_system();

}  // namespace corvane::recorder::files
