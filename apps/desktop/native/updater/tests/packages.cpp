/*
 * Builds in-memory update packages and signature texts for the updater tests. make_zip packs
 * entries into a libzip buffer source and copies the finished archive out, while fake_executable
 * joins a bare ELF header to bytes the caller picks. Either result can go to signature_for, and
 * pubkey_for encodes the matching public key. Only slurp touches the disk, to read a file back.
 */
#include "packages.hpp"

#include <elf.h>
#include <sys/stat.h>
#include <zip.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvane::updater::testing {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes make_zip(const std::vector<ZipItem>& items) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) throw std::runtime_error("zip source");
  // zip_open_from_source takes over one reference and zip_close drops it, so this extra one keeps
  // the buffer alive for the read-back below.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip open");
  for (const auto& item : items) {
    if (item.directory) {
      if (zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) throw std::runtime_error("zip dir");
      continue;
    }
    // The final 0 leaves the bytes owned by the item: libzip borrows them until zip_close writes
    // the archive, so the items must outlive that call.
    zip_source_t* s = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
    zip_int64_t idx = zip_file_add(za, item.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (idx < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(za));
    // Unix file modes sit in the upper 16 bits of the external attributes, hence the shift; the
    // link type there is what marks the entry as a symlink.
    if (item.symlink)
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  // The archive is written into src only by this call, so its size can be taken only afterwards.
  if (zip_close(za) != 0) throw std::runtime_error("zip close");
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  auto size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  Bytes out(static_cast<std::size_t>(size));
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

Bytes fake_executable(const std::string& tail) {
  Elf64_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_DYN;
#if defined(__aarch64__)
  h.e_machine = EM_AARCH64;
#else
  h.e_machine = EM_X86_64;
#endif
  h.e_version = EV_CURRENT;
  h.e_ehsize = sizeof h;
  Bytes out(sizeof h + tail.size());
  std::memcpy(out.data(), &h, sizeof h);
  if (!tail.empty()) std::memcpy(out.data() + sizeof h, tail.data(), tail.size());
  return out;
}

std::string signature_for(const minisign::KeyPair& key, const Bytes& data, bool prehashed) {
  return minisign::encode_file(minisign::sign(key, data, "timestamp:1700000000\tfile:package", prehashed));
}

std::string pubkey_for(const minisign::KeyPair& key) {
  return minisign::encode_file(minisign::public_key_file(key.public_key));
}

}  // namespace corvane::updater::testing
