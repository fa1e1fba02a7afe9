/*
 * Gives tests a temporary data folder, real files with known bytes and times, and a file system
 * that fails on request. FaultyFs counts a call, and for listing and removal looks up a planted
 * fault, under its mutex; it then releases the mutex and hands the work to the real file system.
 * Faults match by exact path, so a differently spelled path to the same file goes through.
 */
#include "screen_capture/recorder/files/tests/support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::recorder::testing {

namespace fs = std::filesystem;

TempAppData::TempAppData() {
  std::string tmpl = (fs::temp_directory_path() / "corvane-rec-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp rewrites the X characters in place, hence the writable, null-terminated copy.
  if (!mkdtemp(buf.data())) std::abort();
  root_ = buf.data();
}

TempAppData::~TempAppData() {
  std::error_code ec;
  // The error_code overload reports failure without a filesystem_error, which would end the
  // process if it left a destructor.
  fs::remove_all(root_, ec);
}

files::AppDataResolver TempAppData::resolver() const {
  // The lambda owns a copy of the path, so it does not depend on this object's lifetime, though
  // the folder does.
  auto root = root_;
  return [root]() -> Result<fs::path> { return root; };
}

// Offset 0 gives 7 and offset 9 gives 286 & 0xff = 30; the sequence repeats every 256 bytes.
std::uint8_t pattern_byte(std::uint64_t offset) { return static_cast<std::uint8_t>((offset * 31 + 7) & 0xff); }

void write_file(const fs::path& path, std::uint64_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  // A pattern in the first 64 KiB, then a hole: large files stay cheap.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)));
  for (std::size_t i = 0; i < head.size(); ++i) head[i] = pattern_byte(i);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  // Extends the file to its full size; bytes from offset 65536 on read as zero, not as
  // pattern_byte.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

void set_mtime(const fs::path& path, std::int64_t sec, std::int64_t nsec) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(sec);
  times[1].tv_nsec = static_cast<long>(nsec);
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

Result<std::vector<files::DirEntry>, files::FsError> FaultyFs::list(const fs::path& dir) {
  {
    std::lock_guard l(m_);
    ++calls_;
    if (auto it = list_faults_.find(dir); it != list_faults_.end()) return Err{files::fs_error(it->second)};
  }
  return files::real_file_system().list(dir);
}

Result<files::Metadata, files::FsError> FaultyFs::symlink_metadata(const fs::path& path) {
  {
    std::lock_guard l(m_);
    ++calls_;
  }
  return files::real_file_system().symlink_metadata(path);
}

Result<files::Metadata, files::FsError> FaultyFs::metadata(const fs::path& path) {
  {
    std::lock_guard l(m_);
    ++calls_;
  }
  return files::real_file_system().metadata(path);
}

Result<void, files::FsError> FaultyFs::remove_file(const fs::path& path) {
  {
    std::lock_guard l(m_);
    ++calls_;
    if (auto it = remove_faults_.find(path); it != remove_faults_.end()) return Err{files::fs_error(it->second)};
  }
  auto r = files::real_file_system().remove_file(path);
  // Counts real successes only: a planted fault has already returned, having raised calls_ but not
  // removals_.
  if (r) {
    std::lock_guard l(m_);
    ++removals_;
  }
  return r;
}

Result<void, files::FsError> FaultyFs::create_dir_all(const fs::path& path) {
  {
    std::lock_guard l(m_);
    ++calls_;
  }
  return files::real_file_system().create_dir_all(path);
}

}  // namespace corvane::recorder::testing
