#pragma once
// Key-value store files in the application-data folder. A file is read once,
// at its first opening in a run; a missing, unreadable or malformed file gives
// an empty store that is not written until something changes. With automatic
// saving, each change schedules a save of the whole file after the delay and
// a further change restarts the wait, so a burst is written once. Protected
// stores keep every value sealed with the user's key; without a key they live
// in memory only and the file is left as it was.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "platform/store/debouncer.hpp"
#include "platform/store/protection.hpp"

namespace corvane::platform::store {

inline constexpr std::chrono::milliseconds kDefaultAutoSave{100};

struct StoreOptions {
  nlohmann::json defaults = nlohmann::json::object();
  std::optional<std::chrono::milliseconds> auto_save = kDefaultAutoSave;  // none: only explicit saves
};

// Parses the options object a page sends to load: {defaults?: object,
// autoSave?: boolean | milliseconds}.
Result<StoreOptions> parse_store_options(const nlohmann::json& options);

// A store's file name: one plain name such as "auth.json" (letters, digits,
// ".", "_", "-"; no folders, not hidden).
bool valid_store_name(std::string_view name);

// Writes text to path through a flushed temporary sibling renamed over it,
// with mode 0600.
Result<void> write_private_file(const std::filesystem::path& path, std::string_view text);

class Store {
 public:
  Store(std::uint64_t id, std::filesystem::path path, StoreOptions options, std::shared_ptr<ValueProtector> protector,
        Debouncer* debouncer);
  ~Store();

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t id() const { return id_; }
  bool is_protected() const { return protector_ != nullptr; }

  std::optional<nlohmann::json> get(const std::string& key) const;
  bool has(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value);
  bool erase(const std::string& key);
  void clear();
  void reset();  // back to the defaults
  std::vector<std::string> keys() const;
  std::vector<nlohmann::json> values() const;
  std::vector<std::pair<std::string, nlohmann::json>> entries() const;
  std::size_t length() const;

  // Reads the file again, dropping changes not saved yet.
  void reload();
  Result<void> save();
  // Saves when something changed since the last save (exit, explicit flush).
  Result<void> save_if_changed();
  bool has_unsaved_changes() const;
  // Files written so far (a diagnostic for tests and benchmarks).
  std::uint64_t writes() const { return writes_.load(); }
  // No more delayed saves: the debouncer is going away.
  void detach();

 private:
  void load_from_disk();  // with mutex_ held
  void changed();         // with mutex_ held
  Result<void> write_snapshot(nlohmann::json snapshot, std::uint64_t version);

  const std::uint64_t id_;
  const std::filesystem::path path_;
  const StoreOptions options_;
  const std::shared_ptr<ValueProtector> protector_;
  Debouncer* debouncer_;  // guarded by mutex_; null once its owner has gone

  mutable std::mutex mutex_;
  nlohmann::json data_ = nlohmann::json::object();
  std::uint64_t version_ = 0;        // advanced by every change
  std::uint64_t saved_version_ = 0;  // the version last on disk

  std::mutex write_mutex_;  // one file write at a time
  std::atomic<std::uint64_t> writes_{0};
  bool warned_unprotected_ = false;
};

// The open stores of the run, by file name; each keeps its id for the run.
class StoreCollection {
 public:
  // `protector` seals the values of the files named in `protected_names`.
  StoreCollection(std::filesystem::path folder, std::shared_ptr<ValueProtector> protector,
                  std::vector<std::string> protected_names, std::unique_ptr<Debouncer> debouncer = nullptr);
  ~StoreCollection();

  // The store of this file name, opened and read at the first call; later
  // calls answer the same store and ignore their options.
  Result<std::shared_ptr<Store>> load(std::string_view name, const StoreOptions& options);
  std::shared_ptr<Store> find(std::string_view name) const;
  std::shared_ptr<Store> by_id(std::uint64_t id) const;
  // Every store with unsaved changes is written now.
  void save_all();

 private:
  std::filesystem::path folder_;
  std::shared_ptr<ValueProtector> protector_;
  std::vector<std::string> protected_names_;
  std::unique_ptr<Debouncer> debouncer_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores_;
  std::uint64_t next_id_ = 1;
};

}  // namespace corvane::platform::store
