#pragma once
// Test helpers: a throwaway application data folder and a file system whose
// listing and removal can be made to fail for chosen paths.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <vector>

#include "common/log.hpp"
#include "screen_capture/recorder/files/files.hpp"

#include "framework/testing/log_capture.hpp"

namespace corvane::recorder::testing {

class TempAppData {
 public:
  TempAppData();
  ~TempAppData();
  TempAppData(const TempAppData&) = delete;
  TempAppData& operator=(const TempAppData&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path recordings() const { return root_ / "recordings"; }
  files::AppDataResolver resolver() const;

 private:
  std::filesystem::path root_;
};

// Creates (or truncates) a file of `size` bytes, sparse, with a pattern in
// its first bytes so reads can be checked.
void write_file(const std::filesystem::path& path, std::uint64_t size);
// Sets the last-write time, of a link itself when the path is one.
void set_mtime(const std::filesystem::path& path, std::int64_t sec, std::int64_t nsec = 0);
// The byte write_file puts at `offset`.
std::uint8_t pattern_byte(std::uint64_t offset);

using corvane::testing::LogCapture;

class FaultyFs final : public files::FileSystem {
 public:
  void fail_list(const std::filesystem::path& dir, int code) {
    std::lock_guard l(m_);
    list_faults_[dir] = code;
  }
  void fail_remove(const std::filesystem::path& path, int code = EBUSY) {
    std::lock_guard l(m_);
    remove_faults_[path] = code;
  }
  int removals() const {
    std::lock_guard l(m_);
    return removals_;
  }
  int calls() const {
    std::lock_guard l(m_);
    return calls_;
  }

  Result<std::vector<files::DirEntry>, files::FsError> list(const std::filesystem::path& dir) override;
  Result<files::Metadata, files::FsError> symlink_metadata(const std::filesystem::path& path) override;
  Result<files::Metadata, files::FsError> metadata(const std::filesystem::path& path) override;
  Result<void, files::FsError> remove_file(const std::filesystem::path& path) override;
  Result<void, files::FsError> create_dir_all(const std::filesystem::path& path) override;

 private:
  mutable std::mutex m_;
  std::map<std::filesystem::path, int> list_faults_;
  std::map<std::filesystem::path, int> remove_faults_;
  int removals_ = 0;
  int calls_ = 0;
};

}  // namespace corvane::recorder::testing
