#pragma once
// Test packages: ZIP archives built in memory, tiny executables, signatures.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/testing/temp_dir.hpp"
#include "updater/signing.hpp"

namespace corvane::updater::testing {

using Bytes = std::vector<std::uint8_t>;

struct ZipItem {
  std::string name;
  Bytes data;
  bool directory = false;
  bool symlink = false;  // data is the link target
};

Bytes make_zip(const std::vector<ZipItem>& items);

// The smallest ELF header this machine would run, followed by `tail`.
Bytes fake_executable(const std::string& tail = "");

Bytes bytes(const std::string& s);

using corvane::testing::TempDir;

// A whole file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// The signature text a manifest carries (base64 of the signature file).
std::string signature_for(const minisign::KeyPair& key, const Bytes& data, bool prehashed = true);
// The configured form of the public key.
std::string pubkey_for(const minisign::KeyPair& key);

}  // namespace corvane::updater::testing
