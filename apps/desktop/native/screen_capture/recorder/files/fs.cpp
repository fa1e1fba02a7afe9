/*
 * Carries out the FileSystem interface with POSIX calls and std::filesystem, turning failures into
 * FsError values. Both metadata calls fill a stat structure and share one conversion; they differ
 * only in whether a final link is followed. The object holds no data, so one instance serves all
 * callers.
 */
#include "screen_capture/recorder/files/fs.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace corvane::recorder::files {

bool FsError::not_found() const { return code == ENOENT; }

// Callers pass errno directly after the failed call, before another call can overwrite it.
FsError fs_error(int code) { return FsError{code, std::system_category().message(code)}; }

namespace {

Metadata from_stat(const struct stat& st) {
  Metadata m;
  if (S_ISREG(st.st_mode)) {
    m.kind = EntryKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    m.kind = EntryKind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    // Reached only with lstat results; stat reports the link's target instead.
    m.kind = EntryKind::Symlink;
  } else {
    m.kind = EntryKind::Other;
  }
  // A negative size becomes 0 rather than wrapping to a huge unsigned number.
  m.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  m.modified = FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  return m;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::vector<DirEntry>, FsError> list(const std::filesystem::path& dir) override {
    // The owner closes the stream on every return path, and skips the deleter when opendir gave
    // null.
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) return Err{fs_error(errno)};
    std::vector<DirEntry> out;
    for (;;) {
      errno = 0;
      dirent* e = readdir(d.get());
      if (!e) break;  // the end, or an entry that cannot be read: stop there
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      out.push_back(DirEntry{name, dir / name});
    }
    return out;
  }

  Result<Metadata, FsError> symlink_metadata(const std::filesystem::path& path) override {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return Err{fs_error(errno)};
    return from_stat(st);
  }

  Result<Metadata, FsError> metadata(const std::filesystem::path& path) override {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return Err{fs_error(errno)};
    return from_stat(st);
  }

  Result<void, FsError> remove_file(const std::filesystem::path& path) override {
    // unlink acts on the name itself, so a link goes and its target stays.
    if (unlink(path.c_str()) != 0) return Err{fs_error(errno)};
    return {};
  }

  Result<void, FsError> create_dir_all(const std::filesystem::path& path) override {
    std::error_code ec;
    // The error_code overload reports failures without throwing filesystem_error, and an existing
    // folder leaves the code clear.
    std::filesystem::create_directories(path, ec);
    if (ec) return Err{fs_error(ec.value())};
    return {};
  }
};

}  // namespace

FileSystem& real_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace corvane::recorder::files
