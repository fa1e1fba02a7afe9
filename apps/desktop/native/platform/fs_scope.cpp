/*
 * Decides whether a path may be written, then replaces the file in one step. Permission patterns
 * become real folders, a requested path is resolved against them into a root and the names below
 * it, and PendingFile walks those names again by descriptor. Data collects in a temporary file
 * beside the target until commit() syncs it and renames it into place; without a successful commit
 * the destructor removes it. The order is check, open, any number of writes, then one commit.
 */
#include "platform/fs_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace corvane::platform {
namespace fs = std::filesystem;

namespace {

std::string sys_error(int err) { return std::strerror(err); }

std::optional<fs::path> entry_root(const nlohmann::json& entry, const UserDirs& dirs) {
  if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return std::nullopt;
  std::string pattern = entry["path"].get<std::string>();
  if (!pattern.ends_with("/**")) return std::nullopt;
  std::string base = pattern.substr(0, pattern.size() - 3);
  std::optional<fs::path> root;
  if (base == "$DOWNLOAD") {
    root = dirs.download;
  } else if (base == "$DOCUMENT") {
    root = dirs.document;
  } else if (base == "$DESKTOP") {
    root = dirs.desktop;
  } else if (!base.empty() && base.front() == '/' && base.find('*') == std::string::npos) {
    root = fs::path(base);
  }
  if (!root) return std::nullopt;
  std::error_code ec;
  // Roots must be real paths, because check_write_target compares them with resolved ones. If
  // Downloads is a link to /data/dl, the root is /data/dl. The weak form also accepts a folder
  // that does not exist yet.
  fs::path real = fs::weakly_canonical(*root, ec);
  if (ec) return std::nullopt;
  return real.lexically_normal();
}

// Compares text, so both paths must already be real and normalized. The added slash keeps
// /home/u/Documents2/a from counting as below /home/u/Documents, and a root is not below itself.
bool below(const fs::path& path, const fs::path& root) {
  std::string r = root.string(), p = path.string();
  if (!r.ends_with('/')) r += '/';
  return p.size() > r.size() && p.starts_with(r);
}

}  // namespace

// Entries without a usable folder are left out. The order of the allow list is kept: the first
// match wins in check_write_target, and place_save_dialog falls back to the first folder.
WriteScope resolve_write_scope(const permissions::ScopeSet& scope, const UserDirs& dirs) {
  WriteScope s;
  for (const auto& e : scope.allow)
    if (auto r = entry_root(e, dirs)) s.allow.push_back(*r);
  for (const auto& e : scope.deny)
    if (auto r = entry_root(e, dirs)) s.deny.push_back(*r);
  return s;
}

fs::path WriteTarget::path() const {
  fs::path p = root;
  for (const auto& part : parts) p /= part;
  return p;
}

// Creates nothing. For /home/u/Downloads/new/a.txt where "new" is missing, cur stops at
// /home/u/Downloads and fresh holds new and a.txt; the result is that root with those two parts.
// PendingFile::open makes no folders, so it would then fail on "new".
Result<WriteTarget> check_write_target(std::string_view requested, const WriteScope& scope) {
  const std::string shown(requested);
  auto refuse = [&](const std::string& why) { return fail("Refused to write " + shown + ": " + why); };
  // Must come first, since front() on an empty view is undefined.
  if (requested.empty()) return fail("Refused to write: the path is empty");
  // The system calls stop at a NUL, so they would act on a shorter path than the one checked.
  if (requested.find('\0') != std::string_view::npos) return refuse("the path holds a NUL character");
  if (requested.front() != '/') return refuse("the path is not absolute");

  // Walk the path as the kernel would: every existing component is replaced
  // by its real location, so ".." and symbolic links lead where they really
  // lead. Components past the first missing one are new names.
  fs::path cur = "/";
  std::vector<std::string> fresh;
  for (const auto& comp : fs::path(shown).relative_path()) {
    std::string c = comp.string();
    if (c.empty() || c == ".") continue;
    if (!fresh.empty()) {
      if (c == "..") return refuse("it climbs out of a folder that does not exist");
      fresh.push_back(c);
      continue;
    }
    if (c == "..") {
      // cur holds no links at this point, so its lexical parent is its real parent; the parent of
      // "/" is "/" itself.
      cur = cur.parent_path();
      continue;
    }
    fs::path next = cur / c;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      // Only ENOENT means a new name. Other errors, such as a folder that may not be searched,
      // leave the real location unknown.
      if (errno != ENOENT) return refuse(sys_error(errno));
      fresh.push_back(c);
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      char buf[PATH_MAX];
      // Follows the whole chain of links, also for the last component, so the scope is judged by
      // the file a link leads to. A dangling link is refused, not taken for a new name.
      if (!::realpath(next.c_str(), buf)) return refuse("a symbolic link on the path leads nowhere");
      cur = fs::path(buf);
    } else {
      cur = next;
    }
  }
  fs::path real = cur;
  for (const auto& f : fresh) real /= f;
  real = real.lexically_normal();

  // Runs before the allow list, so an excluded folder wins even inside an allowed one.
  for (const auto& d : scope.deny)
    if (below(real, d) || real == d) return refuse("the folder is excluded");
  for (const auto& root : scope.allow) {
    if (!below(real, root)) continue;
    WriteTarget t;
    t.root = root;
    for (const auto& comp : real.lexically_relative(root)) t.parts.push_back(comp.string());
    if (t.parts.empty()) break;
    return t;
  }
  return refuse("it is outside the Downloads, Documents and Desktop folders");
}

// PendingFile

Result<std::unique_ptr<PendingFile>> PendingFile::open(const WriteTarget& target, const WriteOptions& options) {
  // Created first, so every early return below lets the destructor close and remove what has been
  // made so far.
  std::unique_ptr<PendingFile> f(new PendingFile());
  f->display_ = target.path().string();
  f->options_ = options;
  if (target.parts.empty()) return fail("Refused to write " + f->display_ + ": no file name");
  auto failed = [&](const std::string& what, int err) {
    return fail("Failed to write " + f->display_ + ": " + what + ": " + sys_error(err));
  };

  // Descend from the real root without following links, so a folder swapped
  // for a link after the check cannot redirect the write.
  int dir = ::open(target.root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  if (dir < 0) return failed("cannot open the folder", errno);
  // Stops before the last part, which is the file name: for 2024 and a.txt only 2024 is opened.
  // Each folder is opened relative to the one before, which is then closed.
  for (std::size_t i = 0; i + 1 < target.parts.size(); ++i) {
    int next = ::openat(dir, target.parts[i].c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, because close() may overwrite errno.
    int err = errno;
    ::close(dir);
    if (next < 0) return failed("cannot open the folder " + target.parts[i], err);
    dir = next;
  }
  f->dir_fd_ = dir;
  f->name_ = target.parts.back();

  struct stat st {};
  // Does not follow a link, so one placed at the name since the check is seen as a link and
  // refused as not a regular file.
  bool exists = ::fstatat(dir, f->name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(st.st_mode)) return fail("Refused to write " + f->display_ + ": not a regular file");
  if (exists && options.create_new) return fail("Failed to write " + f->display_ + ": the file exists already");
  // Either create or create_new is enough to make a new file; create_new also demands that none
  // exists.
  if (!exists && !options.create && !options.create_new)
    return fail("Failed to write " + f->display_ + ": the file does not exist");
  // Never an executable in the user's folders: a saved file is data, whatever mode the page asks for
  // or the replaced file had; the special bits go too.
  unsigned mode = (exists ? st.st_mode : options.mode.value_or(0666)) & 0666;

  std::random_device rd;
  // Only a name clash is worth another try with a new suffix; other errors return at once.
  for (int attempt = 0; attempt < 16 && f->fd_ < 0; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", rd(), rd());
    // For a.txt the name is ".a.txt.", 16 hex digits and ".part". Cutting the original at 200
    // bytes keeps the longest result at 1 + 200 + 1 + 16 + 5 = 223, within the 255 bytes Linux
    // file systems commonly allow.
    f->temp_name_ = "." + f->name_.substr(0, 200) + "." + suffix + ".part";
    // Made in the target's own folder, because a rename cannot cross file systems.
    f->fd_ = ::openat(dir, f->temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (f->fd_ < 0 && errno != EEXIST) return failed("cannot create a temporary file", errno);
  }
  if (f->fd_ < 0) return failed("cannot create a temporary file", EEXIST);
  if (exists) ::fchmod(f->fd_, mode);  // umask must not narrow an existing file's mode

  // Appending copies the old content into the temporary file first, so later writes land after it
  // and commit() still replaces the file as a whole.
  if (exists && options.append) {
    int src = ::openat(dir, f->name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (src < 0) return failed("cannot read the existing file", errno);
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(src, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(src);
        return failed("cannot read the existing file", err);
      }
      auto w = f->write(std::span<const std::uint8_t>(reinterpret_cast<std::uint8_t*>(buf), std::size_t(n)));
      if (!w) {
        ::close(src);
        return fail(w.error());
      }
    }
    ::close(src);
  }
  return f;
}

// The kernel may take fewer bytes than offered, so this loops until all are written. Empty data
// returns 0.
Result<std::size_t> PendingFile::write(std::span<const std::uint8_t> data) {
  if (fd_ < 0 || committed_) return fail("Failed to write " + display_ + ": the file is closed");
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to write " + display_ + ": " + sys_error(errno));
    }
    done += std::size_t(n);
  }
  return done;
}

// Works once: after the descriptor is closed, a second call reports a closed file, even if the
// rename failed.
Result<void> PendingFile::commit() {
  if (fd_ < 0 || committed_) return fail("Failed to write " + display_ + ": the file is closed");
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  if (::fsync(fd_) != 0) return fail("Failed to write " + display_ + ": " + sys_error(errno));
  ::close(fd_);
  fd_ = -1;
  // The test in open() may be out of date by now. With this flag the kernel itself refuses, with
  // EEXIST, to replace a file that appeared since.
  unsigned flags = options_.create_new ? RENAME_NOREPLACE : 0;
  if (::renameat2(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str(), flags) != 0) {
    int err = errno;
    return fail("Failed to write " + display_ + ": " + (err == EEXIST ? "the file exists already" : sys_error(err)));
  }
  committed_ = true;
  ::fsync(dir_fd_);
  return {};
}

// The folder descriptor is closed last because unlinkat needs it.
PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && dir_fd_ >= 0 && !temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

// A failure on the way returns early and destroys file, which removes the temporary file.
Result<void> write_file_atomically(const WriteTarget& target, std::span<const std::uint8_t> data,
                                   const WriteOptions& options) {
  auto file = PendingFile::open(target, options);
  if (!file) return fail(file.error());
  if (auto w = (*file)->write(data); !w) return fail(w.error());
  return (*file)->commit();
}

}  // namespace corvane::platform
