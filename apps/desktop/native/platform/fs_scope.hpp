#pragma once
// File writing confined to the folders of the write scope. A target path is
// resolved the way the kernel would (symbolic links followed, "." and ".."
// applied to the real folders), and must then lie below one of the allowed
// folders. Writes go to a temporary file beside the target that is renamed
// over it only when complete, so a failed or abandoned write leaves nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "permissions/permissions.hpp"
#include "platform/user_dirs.hpp"

namespace corvane::platform {

struct WriteScope {
  std::vector<std::filesystem::path> allow;  // real folders; their contents may be written
  std::vector<std::filesystem::path> deny;
};

// Allow and deny entries of the form {"path": "$DOWNLOAD/**"} ($DOWNLOAD,
// $DOCUMENT, $DESKTOP or an absolute folder, then "/**"). An entry naming an
// absent folder gives nothing.
WriteScope resolve_write_scope(const permissions::ScopeSet& scope, const UserDirs& dirs);

// A checked target: a real folder of the scope, and the names below it.
struct WriteTarget {
  std::filesystem::path root;
  std::vector<std::string> parts;  // last is the file name
  std::filesystem::path path() const;
};

Result<WriteTarget> check_write_target(std::string_view requested, const WriteScope& scope);

struct WriteOptions {
  bool create = true;            // false: the file must exist already
  bool create_new = false;       // true: the file must not exist yet
  bool append = false;           // keep the existing contents and add to them
  std::optional<unsigned> mode;  // of a new file; umask applies, execute bits never do
};

// A file being written. Data goes to a temporary sibling; commit() renames it
// over the target. Dropped without commit, the temporary file is removed.
class PendingFile {
 public:
  static Result<std::unique_ptr<PendingFile>> open(const WriteTarget& target, const WriteOptions& options);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  Result<std::size_t> write(std::span<const std::uint8_t> data);
  Result<void> commit();
  const std::string& display_path() const { return display_; }

 private:
  PendingFile() = default;
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string name_;
  std::string temp_name_;
  std::string display_;
  WriteOptions options_;
  bool committed_ = false;
};

// open + write + commit.
Result<void> write_file_atomically(const WriteTarget& target, std::span<const std::uint8_t> data,
                                   const WriteOptions& options = {});

}  // namespace corvane::platform
