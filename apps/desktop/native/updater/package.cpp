/*
 * Turns the bytes of an update package into an executable for this machine and swaps a file on
 * disk for new contents. executable_from_package sorts the bytes by their leading signature, takes
 * an ELF file as it is or reads one entry through ZipPackage, and passes the result through
 * check_native_executable. replace_file_atomically is a separate step that writes whatever bytes
 * it is given, so the checks have to come first. ZipPackage keeps its own copy of the archive and
 * vets the entries once in open(); read() and extract_all() rely on that.
 */
#include "updater/package.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace corvane::updater {
namespace {

Err<UpdaterError> archive_error(std::string text) { return Err{make_error(ErrorKind::Archive, std::move(text))}; }
Err<UpdaterError> io_error(const std::string& what, int err) {
  return Err{make_error(ErrorKind::Io, what + ": " + std::strerror(err))};
}

bool starts_with(std::span<const std::uint8_t> b, std::initializer_list<std::uint8_t> prefix) {
  if (b.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), b.begin());
}

// A file descriptor closed on every path.
struct Fd {
  // -1 means there is nothing to close. Code that closes the descriptor by hand must set it back
  // to -1, or the destructor closes the same number again.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Result<void, UpdaterError> write_all(int fd, std::span<const std::uint8_t> data, const std::string& what) {
  std::size_t done = 0;
  while (done < data.size()) {
    // write() may take fewer bytes than asked: of 10 bytes it may take 4, and the next round then
    // offers the remaining 6 from offset 4. EINTR means nothing was written, so the same range is
    // tried again.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error("cannot write " + what, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// Looks at the leading bytes alone, so an answer of Zip or Elf does not mean that the rest is well
// formed; ZipPackage::open and check_native_executable find that out.
std::optional<PackageKind> detect_package_kind(std::span<const std::uint8_t> b) {
  if (starts_with(b, {'P', 'K', 0x03, 0x04}) || starts_with(b, {'P', 'K', 0x05, 0x06}) ||
      starts_with(b, {'P', 'K', 0x07, 0x08}) || starts_with(b, {'P', 'K', '0', '0', 'P', 'K', 0x03, 0x04}))
    return PackageKind::Zip;
  if (starts_with(b, {'M', 'Z'})) return PackageKind::WindowsExe;
  if (starts_with(b, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::Msi;
  if (starts_with(b, {0x7F, 'E', 'L', 'F'})) return PackageKind::Elf;
  return std::nullopt;
}

bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  // A drive letter ("C:") is absolute on Windows.
  if (name.size() >= 2 && name[1] == ':') return false;
  // Splits at both kinds of slash and compares whole parts: "a/../b" gives "a", ".." and is
  // refused, while "a..b" is a single part and passes.
  std::size_t start = 0;
  while (start <= name.size()) {
    auto end = name.find_first_of("/\\", start);
    auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

struct ZipPackage::Impl {
  std::vector<std::uint8_t> bytes;  // libzip reads from this copy
  zip_t* archive = nullptr;
  // The destructor body runs before the members are destroyed, so the archive is gone before the
  // bytes it reads from. zip_discard closes without writing anything back.
  ~Impl() {
    if (archive) zip_discard(archive);
  }
};

// The source must give up impl_, or both destructors would delete it. A moved-from package has no
// archive and can only be destroyed or assigned to.
ZipPackage::ZipPackage(ZipPackage&& o) noexcept : impl_(o.impl_), entries_(std::move(o.entries_)) { o.impl_ = nullptr; }
ZipPackage& ZipPackage::operator=(ZipPackage&& o) noexcept {
  if (this != &o) {
    delete impl_;
    impl_ = o.impl_;
    entries_ = std::move(o.entries_);
    o.impl_ = nullptr;
  }
  return *this;
}
ZipPackage::~ZipPackage() { delete impl_; }

Result<ZipPackage, UpdaterError> ZipPackage::open(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t max_unpacked_bytes) {
  // From here on each early return destroys pkg, which frees the copy and discards the archive if
  // it was opened.
  ZipPackage pkg;
  pkg.impl_ = new Impl;
  pkg.impl_->bytes.assign(bytes.begin(), bytes.end());
  zip_error_t err;
  zip_error_init(&err);
  // The 0 tells libzip not to free the buffer, which belongs to the vector. The vector must not be
  // resized while the archive is open.
  zip_source_t* src = zip_source_buffer_create(pkg.impl_->bytes.data(), pkg.impl_->bytes.size(), 0, &err);
  if (!src) {
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return archive_error("cannot read the archive: " + text);
  }
  pkg.impl_->archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!pkg.impl_->archive) {
    std::string text = zip_error_strerror(&err);
    // libzip takes over the source only when opening succeeds; after a failure it still has to be
    // freed here.
    zip_source_free(src);
    zip_error_fini(&err);
    return archive_error("cannot open the archive: " + text);
  }
  zip_error_fini(&err);

  zip_int64_t count = zip_get_num_entries(pkg.impl_->archive, 0);
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(pkg.impl_->archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      return archive_error("cannot read archive entry " + std::to_string(i));
    std::string name = st.name;
    if (!is_safe_entry_name(name))
      return archive_error("archive entry \"" + name + "\" would be written outside its folder");
    // For entries made on Unix, the upper 16 bits of the external attributes hold the file mode,
    // which is where a symbolic link shows.
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(pkg.impl_->archive, static_cast<zip_uint64_t>(i), 0, &opsys, &attr) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK)
      return archive_error("archive entry \"" + name + "\" is a link");
    Entry e;
    e.name = name;
    e.directory = name.back() == '/' || name.back() == '\\';
    // An entry of unknown size counts as 0, and read() then refuses it as soon as it yields a
    // byte.
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // With a limit of 100, entries of 60 and 50 bytes fail at the second one, where the total
    // reaches 110. These are stated sizes; read() holds the data to them.
    total += e.size;
    if (e.size > max_unpacked_bytes || total > max_unpacked_bytes)
      return archive_error("the archive unpacks to more than " + std::to_string(max_unpacked_bytes) + " bytes");
    pkg.entries_.push_back(std::move(e));
  }
  return pkg;
}

Result<std::vector<std::uint8_t>, UpdaterError> ZipPackage::read(std::size_t index) const {
  // The index is the same in entries_ and in the archive because open() adds one Entry per archive
  // index, in order. An index past the end throws std::out_of_range.
  const auto& e = entries_.at(index);
  zip_file_t* f = zip_fopen_index(impl_->archive, index, 0);
  if (!f) return archive_error("cannot open archive entry \"" + e.name + "\": " + zip_strerror(impl_->archive));
  std::vector<std::uint8_t> out(e.size);
  zip_int64_t n = zip_fread(f, out.data(), out.size());
  // One more byte must not come: the stated size is the size.
  std::uint8_t extra;
  zip_int64_t more = n == static_cast<zip_int64_t>(out.size()) ? zip_fread(f, &extra, 1) : 0;
  // The error text belongs to the open entry, so it is copied before zip_fclose releases it.
  std::string text = zip_file_strerror(f);
  zip_fclose(f);
  if (n != static_cast<zip_int64_t>(out.size()) || more != 0)
    return archive_error("cannot read archive entry \"" + e.name + "\": " + text);
  return out;
}

// Writes in archive order and stops at the first failure, leaving the files written so far in
// place.
Result<void, UpdaterError> ZipPackage::extract_all(const std::filesystem::path& dir) const {
  namespace fs = std::filesystem;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto& e = entries_[i];
    std::string rel = e.name;
    for (auto& c : rel)
      if (c == '\\') c = '/';
    fs::path target = dir / fs::path(rel).relative_path();
    std::error_code ec;
    if (e.directory) {
      fs::create_directories(target, ec);
      if (ec) return Err{make_error(ErrorKind::Io, "cannot create " + target.string() + ": " + ec.message())};
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return Err{make_error(ErrorKind::Io, "cannot create " + target.parent_path().string() + ": " + ec.message())};
    auto data = read(i);
    if (!data) return Err{data.error()};
    // O_EXCL makes an existing file an error, so a name that occurs twice in the archive fails at
    // its second entry instead of overwriting the first.
    Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0) return io_error("cannot create " + target.string(), errno);
    if (auto w = write_all(out.fd, *data, target.string()); !w) return w;
  }
  return {};
}

Result<void, UpdaterError> check_native_executable(std::span<const std::uint8_t> b) {
  auto bad = [](const std::string& why) {
    return Err{make_error(ErrorKind::InvalidPackageFormat, "the package is not an executable for this system: " + why)};
  };
  // The length test comes first: the reads of the identification bytes and the copy of the header
  // below depend on it.
  if (b.size() < sizeof(Elf64_Ehdr) || !starts_with(b, {0x7F, 'E', 'L', 'F'})) return bad("no ELF header");
  if (b[EI_CLASS] != ELFCLASS64) return bad("not a 64-bit program");
  if (b[EI_DATA] != ELFDATA2LSB) return bad("not little-endian");
  Elf64_Ehdr h;
  // Copied rather than cast, since the span may start at an address that is not aligned for the
  // struct.
  std::memcpy(&h, b.data(), sizeof h);
  // ET_DYN has to be accepted because position-independent executables carry it.
  if (h.e_type != ET_EXEC && h.e_type != ET_DYN) return bad("not a program");
#if defined(__x86_64__)
  constexpr auto kMachine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr auto kMachine = EM_AARCH64;
#else
  constexpr auto kMachine = EM_NONE;
#endif
  if (h.e_machine != kMachine) return bad("built for another processor");
  return {};
}

Result<std::vector<std::uint8_t>, UpdaterError> executable_from_package(std::span<const std::uint8_t> package,
                                                                        std::string_view program_name,
                                                                        std::uint64_t max_unpacked_bytes) {
  auto kind = detect_package_kind(package);
  if (!kind) return Err{make_error(ErrorKind::InvalidPackageFormat, "the package is of an unknown format")};
  switch (*kind) {
    case PackageKind::Elf: {
      if (auto r = check_native_executable(package); !r) return Err{r.error()};
      return std::vector<std::uint8_t>(package.begin(), package.end());
    }
    case PackageKind::Zip: {
      auto zip = ZipPackage::open(package, max_unpacked_bytes);
      if (!zip) return Err{zip.error()};
      // Only the entry named like the program: an archive may carry
      // libraries or helpers, which must never replace the program.
      for (std::size_t i = 0; i < zip->entries().size(); ++i) {
        const auto& entry = zip->entries()[i];
        if (entry.directory) continue;
        // "corvane/bin/Corvane" is compared as "Corvane", so the folder inside the archive does
        // not matter. The first match decides: if it cannot be read or is not native, the search
        // does not go on.
        const auto slash = entry.name.find_last_of('/');
        const std::string_view base =
            slash == std::string::npos ? std::string_view(entry.name) : std::string_view(entry.name).substr(slash + 1);
        if (program_name.empty() || base != program_name) continue;
        auto data = zip->read(i);
        if (!data) return Err{data.error()};
        if (auto r = check_native_executable(*data); !r) return Err{r.error()};
        return data;
      }
      return Err{make_error(ErrorKind::BinaryNotFoundInArchive,
                            "the archive holds no file named " + std::string(program_name))};
    }
    case PackageKind::WindowsExe:
    case PackageKind::Msi:
      return Err{make_error(ErrorKind::InvalidPackageFormat, "the package is a Windows installer")};
  }
  return Err{make_error(ErrorKind::InvalidPackageFormat, "the package is of an unknown format")};
}

Result<void, UpdaterError> replace_file_atomically(const std::filesystem::path& target,
                                                   std::span<const std::uint8_t> contents) {
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) return io_error("cannot read " + target.string(), errno);
  if (!S_ISREG(st.st_mode)) return Err{make_error(ErrorKind::Io, target.string() + " is not a regular file")};
  // The new file goes into the same directory because rename() is atomic only within one
  // filesystem. For "/opt/app/Corvane" the template is "/opt/app/.Corvane.update-XXXXXX", and
  // mkostemp puts the real name into tmpl.
  auto dir = target.parent_path();
  std::string tmpl = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
  Fd out{::mkostemp(tmpl.data(), O_CLOEXEC)};
  if (out.fd < 0) return io_error("cannot create a file in " + dir.string(), errno);
  std::string tmp = tmpl;
  // Callers build the error, errno included, before this runs, so unlink cannot change the
  // reported cause.
  auto fail_with = [&](Err<UpdaterError> e) -> Result<void, UpdaterError> {
    ::unlink(tmp.c_str());
    return e;
  };
  if (auto w = write_all(out.fd, contents, tmp); !w) return fail_with(Err{w.error()});
  // Permission bits of the old file; never set-id bits from an update.
  if (::fchmod(out.fd, st.st_mode & 0777) != 0) return fail_with(io_error("cannot set the mode of " + tmp, errno));
  // The contents must reach the disk before the rename; otherwise a crash could leave the target
  // name on a file without its data.
  if (::fsync(out.fd) != 0) return fail_with(io_error("cannot flush " + tmp, errno));
  if (::close(out.fd) != 0) {
    // Linux releases the descriptor even when close() reports an error, so it must not be closed a
    // second time.
    out.fd = -1;
    return fail_with(io_error("cannot close " + tmp, errno));
  }
  out.fd = -1;
  if (::rename(tmp.c_str(), target.c_str()) != 0)
    return fail_with(io_error("cannot replace " + target.string(), errno));
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // The replacement has already happened here, so a failed directory flush is not reported as an
  // error.
  if (d.fd >= 0) ::fsync(d.fd);
  return {};
}

}  // namespace corvane::updater
