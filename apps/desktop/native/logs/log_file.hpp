#pragma once
// The one output of the logging facade: a size-limited file in the per-user
// log directory. At the limit the file is deleted and started afresh (keep
// one); the byte count lives in memory and is never re-read while writing.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "common/log.hpp"
#include "common/result.hpp"

namespace corvane::logs {

inline constexpr std::uint64_t kMaxFileBytes = 262'144;
inline constexpr const char* kFileName = "Corvane.log";  // the product name + ".log"

using Clock = std::function<std::chrono::system_clock::time_point()>;

// "[2025-03-04][09:05:07][target][WARN] message\n", in UTC.
std::string format_line(const log::Record& record, std::chrono::system_clock::time_point when);

class LogFile {
 public:
  // Creates the directory when missing, opens the file for appending and
  // rotates at once when it already holds `max_bytes` or more.
  static Result<std::unique_ptr<LogFile>> open(const std::filesystem::path& dir,
                                               const std::string& file_name = kFileName,
                                               std::uint64_t max_bytes = kMaxFileBytes, Clock clock = {});
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // One record at a time from any thread. A record that cannot be written is
  // reported on standard error and lost; the caller is not disturbed. When
  // the file was deleted meanwhile, it is opened anew first.
  void write(const log::Record& record);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t byte_count() const;

 private:
  LogFile(std::filesystem::path path, std::uint64_t max_bytes, Clock clock);
  Result<void> open_file();  // requires mutex_
  bool removed() const;      // requires mutex_: the open file has no name left
  Result<void> rotate();     // requires mutex_
  Result<void> append(const std::string& line);

  std::filesystem::path path_;
  std::uint64_t max_bytes_;
  Clock clock_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  std::uint64_t bytes_ = 0;
};

// setup_app's log facility: the file in `dir`, level Warn, installed as the
// facade's only sink for the rest of the process.
Result<void> install_log_file(const std::filesystem::path& dir);

// "PermissionDenied", "NotFound", ...: the class of an operating-system error.
std::string error_kind_name(std::error_code ec);

// Deletes one directory entry; a seam so tests can make deletions fail.
using Remover = std::function<std::error_code(const std::filesystem::path&)>;
std::error_code remove_entry(const std::filesystem::path& path);

// Deletes every regular file of `dir`; directories and symbolic links stay.
// A missing directory is nothing to clear.
Result<void> remove_log_files(const std::filesystem::path& dir, const Remover& remover = remove_entry);

// The body of the clear_log_files command after its main-window guard.
Result<void> clear_log_files();

}  // namespace corvane::logs
