/*
 * Writes log records to one size-limited file and clears log directories. install_log_file opens
 * the file and makes it the facade's sink; records then reach LogFile::write, which filters by
 * level, formats the line, and under the mutex reopens, rotates or appends. fd_ and bytes_ belong
 * together: open_file sets both, append grows the count, and fd_ is -1 while no file is open.
 * Clearing works on directory entries without touching an open LogFile, which notices the deletion
 * at the next warning or error.
 */
#include "logs/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/paths.hpp"

namespace corvane::logs {
namespace fs = std::filesystem;

std::string format_line(const log::Record& record, std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Six ints of at most 11 characters and eight punctuation marks need 74 bytes plus the
  // terminator, so 80 cannot be cut short.
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line;
  line.reserve(std::strlen(stamp) + record.target.size() + record.message.size() + 16);
  line += stamp;
  line += '[';
  line += record.target;
  line += "][";
  line += log::level_name(record.level);
  line += "] ";
  line += record.message;
  line += '\n';
  return line;
}

LogFile::LogFile(fs::path path, std::uint64_t max_bytes, Clock clock)
    : path_(std::move(path)), max_bytes_(max_bytes), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<LogFile>> LogFile::open(const fs::path& dir, std::string file_name, std::uint64_t max_bytes,
                                               Clock clock) {
  std::error_code ec;
  (void)fs::symlink_status(dir, ec);
  if (ec) {
    fs::create_directories(dir, ec);
    if (ec) return fail("Cannot create the log directory " + dir.string() + ": " + ec.message());
  }
  std::unique_ptr<LogFile> file(new LogFile(dir / file_name, max_bytes, std::move(clock)));
  {
    std::lock_guard lock(file->mutex_);
    if (auto opened = file->open_file(); !opened) return fail(opened.error());
    // A file exactly at the limit goes too: with the default limit 262143 bytes are kept and
    // 262144 are not.
    if (file->bytes_ >= file->max_bytes_) {
      if (auto rotated = file->rotate(); !rotated) return fail(rotated.error());
    }
  }
  return file;
}

Result<void> LogFile::open_file() {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Cannot open the log file " + path_.string() + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so the cause is saved first.
    const int err = errno;
    ::close(fd);
    return fail("Cannot read the size of " + path_.string() + ": " + std::strerror(err));
  }
  fd_ = fd;
  bytes_ = static_cast<std::uint64_t>(st.st_size);
  return {};
}

// On failure fd_ stays -1, so the next accepted record tries to open the file again.
Result<void> LogFile::rotate() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    return fail("Cannot delete the full log file " + path_.string() + ": " + std::strerror(errno));
  }
  return open_file();
}

Result<void> LogFile::append(const std::string& line) {
  std::size_t done = 0;
  // write may take just part of the line; the loop goes on from the first byte not yet written,
  // and a call broken off by a signal is repeated.
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Cannot write to " + path_.string() + ": " + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  bytes_ += line.size();
  return {};
}

void LogFile::write(const log::Record& record) {
  // The file takes warnings and errors whatever the facade's level.
  if (static_cast<int>(record.level) > static_cast<int>(log::Level::Warn)) return;
  // The clock runs before the lock is taken, so a supplied clock must bear calls from several
  // threads at once.
  const std::string line = format_line(record, clock_());
  std::lock_guard lock(mutex_);
  Result<void> result;
  if (fd_ >= 0 && removed()) {
    // Cleared under us (clear_log_files): later records go to a new file
    // with that name, not into the deleted one.
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) result = open_file();
  // A line that reaches the limit exactly still fits: 1000 + 261144 = 262144 is appended, one byte
  // more rotates. An empty file takes a line of any size, since rotating it would gain nothing.
  if (result && bytes_ != 0 && bytes_ + line.size() > max_bytes_) result = rotate();
  if (result) result = append(line);
  if (!result) std::fprintf(stderr, "corvane: a log record was lost: %s\n", result.error().c_str());
}

// Deleting an open file leaves its descriptor valid with a link count of 0. A failed fstat counts
// as not removed.
bool LogFile::removed() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

std::uint64_t LogFile::byte_count() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

Result<void> install_log_file(const fs::path& dir) {
  // Opened first, so a failure leaves the facade's level and sink as they were.
  auto file = LogFile::open(dir);
  if (!file) return fail(file.error());
  // std::function needs a copyable callable, so the unique pointer becomes a shared one; the copy
  // in the sink keeps the file open.
  std::shared_ptr<LogFile> shared(std::move(*file));
  log::set_max_level(log::Level::Warn);
  log::set_sink([shared](const log::Record& record) { shared->write(record); });
  return {};
}

// Looks at the number and not the category, so ec must carry an errno value, as the one from
// remove_entry does. Unlisted numbers, 0 included, give Uncategorized.
std::string error_kind_name(std::error_code ec) {
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return "PermissionDenied";
    case std::errc::no_such_file_or_directory:
      return "NotFound";
    case std::errc::file_exists:
      return "AlreadyExists";
    case std::errc::device_or_resource_busy:
    case std::errc::text_file_busy:
      return "ResourceBusy";
    case std::errc::read_only_file_system:
      return "ReadOnlyFilesystem";
    case std::errc::is_a_directory:
      return "IsADirectory";
    case std::errc::not_a_directory:
      return "NotADirectory";
    case std::errc::directory_not_empty:
      return "DirectoryNotEmpty";
    case std::errc::filename_too_long:
      return "InvalidFilename";
    case std::errc::too_many_symbolic_link_levels:
      return "FilesystemLoop";
    case std::errc::no_space_on_device:
      return "StorageFull";
    case std::errc::interrupted:
      return "Interrupted";
    case std::errc::invalid_argument:
      return "InvalidInput";
    case std::errc::io_error:
      return "Other";
    case std::errc::timed_out:
      return "TimedOut";
    case std::errc::not_enough_memory:
      return "OutOfMemory";
    default:
      return "Uncategorized";
  }
}

std::error_code remove_entry(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

Result<void> remove_log_files(const fs::path& dir, const Remover& remover) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return {};
    return fail("Cannot read the log directory: " + ec.message());
  }
  std::size_t failures = 0;
  std::string first_kind;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // the listing itself failed; what was read is handled
    std::error_code entry_ec;
    const fs::file_status status = it->symlink_status(entry_ec);
    if (entry_ec) continue;
    // The status is that of the link itself, so a link to a file is kept; pipes and sockets are
    // deleted like files.
    if (fs::is_directory(status) || fs::is_symlink(status)) continue;
    if (const std::error_code removed = remover(it->path())) {
      // The first failure's kind stands for all: EACCES followed by EBUSY reports 2 files and
      // PermissionDenied.
      if (failures++ == 0) first_kind = error_kind_name(removed);
    }
  }
  if (failures == 0) return {};
  return fail(std::to_string(failures) + " log file(s) could not be cleared (" + first_kind + ")");
}

Result<void> clear_log_files() {
  const auto dir = paths::log_dir();
  if (!dir) return fail("Cannot resolve the log directory: neither XDG_STATE_HOME nor HOME is an absolute path");
  auto cleared = remove_log_files(*dir);
  // Files an earlier build left that could not be moved are the user's logs too.
  if (auto old = paths::old_log_dir(); old && *old != *dir) {
    auto old_cleared = remove_log_files(*old);
    // Both places are tried; when both fail, the error of the current directory is the one
    // returned.
    if (cleared && !old_cleared) return old_cleared;
  }
  return cleared;
}

}  // namespace corvane::logs
