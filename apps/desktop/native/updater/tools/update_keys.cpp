// Release tool: makes the update signing key pair and signs packages.
//   corvane-update-keys keygen SECRET_FILE      writes the secret key (0600), prints the public key
//   corvane-update-keys pubkey SECRET_FILE      prints the public key again
//   corvane-update-keys sign SECRET_FILE PACKAGE [--legacy] [--comment TEXT]
//                                               prints the signature text for the manifest
//   corvane-update-keys verify PUBKEY SIGNATURE PACKAGE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "updater/minisign.hpp"
#include "updater/signing.hpp"

namespace mm = corvane::updater::minisign;

namespace {

// Answers 2 so that a script can tell a wrong command line from an operation that failed, which
// exits with 1.
int usage() {
  std::cerr << "usage: corvane-update-keys keygen SECRET_FILE\n"
               "       corvane-update-keys pubkey SECRET_FILE\n"
               "       corvane-update-keys sign SECRET_FILE PACKAGE [--legacy] [--comment TEXT]\n"
               "       corvane-update-keys verify PUBKEY_BASE64 SIGNATURE_BASE64 PACKAGE\n";
  return 2;
}

// None means the file could not be opened; an empty file gives an empty string. Binary mode keeps
// the bytes exact, which signing and verifying depend on.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prints the reason for a failure itself, so callers only have to exit with 1.
std::optional<mm::KeyPair> load_secret(const std::string& path) {
  auto text = read_file(path);
  if (!text) {
    std::cerr << "cannot read " << path << "\n";
    return std::nullopt;
  }
  auto pair = mm::parse_secret_key_file(*text);
  if (!pair) {
    std::cerr << path << ": " << pair.error() << "\n";
    return std::nullopt;
  }
  return *pair;
}

// A view without a copy: the string must outlive the span and stay unchanged while it is used.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& cmd = args[0];
  if (cmd == "keygen" && args.size() == 2) {
    auto pair = mm::generate_keypair();
    auto text = mm::secret_key_file(pair);
    // Never overwrite a key, never readable by others.
    int fd = ::open(args[1].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::perror(args[1].c_str());
      return 1;
    }
    // A short write counts as a failure, and fsync runs only after a full one.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // close stands left of && so that the descriptor is closed even when the write has failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
      std::perror(args[1].c_str());
      return 1;
    }
    // Printed only once the secret key is written, synced and closed, so no public key is handed
    // out whose secret was not stored.
    std::cout << mm::encode_file(mm::public_key_file(pair.public_key)) << "\n";
    return 0;
  }
  if (cmd == "pubkey" && args.size() == 2) {
    auto pair = load_secret(args[1]);
    if (!pair) return 1;
    std::cout << mm::encode_file(mm::public_key_file(pair->public_key)) << "\n";
    return 0;
  }
  if (cmd == "sign" && args.size() >= 3) {
    bool legacy = false;
    std::optional<std::string> comment;
    // Options start at index 3, after the command, the secret file and the package. A --comment
    // without a text after it ends in the usage message.
    for (std::size_t i = 3; i < args.size(); ++i) {
      if (args[i] == "--legacy")
        legacy = true;
      else if (args[i] == "--comment" && i + 1 < args.size())
        comment = args[++i];
      else
        return usage();
    }
    auto pair = load_secret(args[1]);
    if (!pair) return 1;
    auto data = read_file(args[2]);
    if (!data) {
      std::cerr << "cannot read " << args[2] << "\n";
      return 1;
    }
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. For "dist/app.bin" the slash is at 4, so the name starts at 5: "app.bin".
    std::string base = args[2].substr(args[2].find_last_of('/') + 1);
    // At second 1700000000 the default for app.bin is "timestamp:1700000000", a tab, then
    // "file:app.bin". A --comment text replaces all of it.
    std::string trusted = comment.value_or("timestamp:" + std::to_string(now.count()) + "\tfile:" + base);
    std::cout << mm::encode_file(mm::sign(*pair, bytes_of(*data), trusted, !legacy)) << "\n";
    return 0;
  }
  if (cmd == "verify" && args.size() == 4) {
    auto data = read_file(args[3]);
    if (!data) {
      std::cerr << "cannot read " << args[3] << "\n";
      return 1;
    }
    // The same function download_verified calls, so a signature can be tried here with the check
    // the updater itself makes.
    auto r = mm::verify_package(args[1], args[2], bytes_of(*data));
    if (!r) {
      std::cerr << "verification failed: " << r.error().text << "\n";
      return 1;
    }
    std::cout << "signature verified\n";
    return 0;
  }
  return usage();
}
