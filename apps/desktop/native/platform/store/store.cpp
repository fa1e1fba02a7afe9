/*
 * Keeps named JSON stores in memory and writes each as one whole file. StoreCollection hands out
 * one shared Store per name; a change raises the store's version and, with auto-save on, restarts
 * a delayed save. A save copies the data under mutex_, seals the values if the store has a
 * protector, and replaces the file through a temporary one. Comparing the version last saved with
 * the current one shows whether anything is unsaved. Where both store locks are needed,
 * write_mutex_ is taken before mutex_.
 */
#include "platform/store/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "common/log.hpp"

namespace corvane::platform::store {
namespace fs = std::filesystem;

namespace {
constexpr const char* kTarget = "corvane::platform::store";
constexpr std::chrono::milliseconds kLongestAutoSave{60'000};
}  // namespace

// Null options, and null or absent members, leave the defaults of StoreOptions in place. Unknown
// members are ignored.
Result<StoreOptions> parse_store_options(const nlohmann::json& options) {
  StoreOptions o;
  if (options.is_null()) return o;
  if (!options.is_object()) return fail("store options must be an object");
  if (auto d = options.find("defaults"); d != options.end() && !d->is_null()) {
    if (!d->is_object()) return fail("store option defaults must be an object");
    o.defaults = *d;
  }
  if (auto a = options.find("autoSave"); a != options.end() && !a->is_null()) {
    if (a->is_boolean()) {
      // True picks the standard delay and false turns auto-save off. A number sets the delay
      // itself, so 0 does not mean off but a save that is due at once.
      o.auto_save = a->get<bool>() ? std::optional(kDefaultAutoSave) : std::nullopt;
    } else if (a->is_number_unsigned() || (a->is_number_integer() && a->get<std::int64_t>() >= 0)) {
      auto ms = std::chrono::milliseconds(a->get<std::int64_t>());
      // The limit is inclusive: 60000 passes and 60001 is refused.
      if (ms > kLongestAutoSave) return fail("store option autoSave is longer than a minute");
      o.auto_save = ms;
    } else {
      return fail("store option autoSave must be a boolean or a whole number of milliseconds");
    }
  }
  return o;
}

bool valid_store_name(std::string_view name) {
  // The name is joined to the store folder, so it must not lead out of it: "../x" fails on its
  // first character and "a/b" on the slash. Barring a leading dot also keeps names apart from the
  // temporary files, which start with one.
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Replaces the file in one step: write a temporary file, flush it, then rename it over the target.
// Readers see either the old or the new contents, and a failure before the rename leaves the old
// file as it was.
Result<void> write_private_file(const fs::path& path, std::string_view text) {
  auto failed = [&](const char* what) {
    return fail("Failed to save " + path.filename().string() + ": " + what + ": " + std::strerror(errno));
  };
  fs::path dir = path.parent_path();
  std::random_device rd;
  // Sixteen hex digits and the terminating zero.
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%08x%08x", rd(), rd());
  // Placed in the target's own folder because rename() cannot cross file systems.
  fs::path temp = dir / ("." + path.filename().string() + "." + suffix + ".tmp");
  // O_EXCL refuses a name that already exists, so a file or link placed there is not written
  // through.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failed("cannot create a temporary file");
  ::fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal arriving before any byte was written is no failure, so the write is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close() and unlink(), which could change errno.
      auto r = failed("cannot write");
      ::close(fd);
      ::unlink(temp.c_str());
      return r;
    }
    // write() may accept only part of the data; the next round continues from there.
    done += std::size_t(n);
  }
  // Flushed before the rename, or a crash could leave the new name pointing at incomplete
  // contents.
  if (::fsync(fd) != 0) {
    auto r = failed("cannot flush");
    ::close(fd);
    ::unlink(temp.c_str());
    return r;
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto r = failed("cannot replace the file");
    ::unlink(temp.c_str());
    return r;
  }
  // Flushing the folder makes the rename itself durable. This is best effort: the new contents are
  // already in place, so a failure here is not reported.
  if (int d = ::open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return {};
}

// Store

Store::Store(std::uint64_t id, fs::path path, StoreOptions options, std::shared_ptr<ValueProtector> protector,
             Debouncer* debouncer)
    : id_(id),
      path_(std::move(path)),
      options_(std::move(options)),
      protector_(std::move(protector)),
      debouncer_(debouncer) {
  std::lock_guard lock(mutex_);
  load_from_disk();
}

Store::~Store() {
  std::lock_guard lock(mutex_);
  if (debouncer_) debouncer_->cancel(id_);
}

// Cuts the store off from the debouncer, which is about to be destroyed. Later changes still raise
// the version but schedule nothing, and explicit saves go on working.
void Store::detach() {
  std::lock_guard lock(mutex_);
  if (debouncer_) debouncer_->cancel(id_);
  debouncer_ = nullptr;
}

// Called with mutex_ held. Starts from the defaults and lays the file's values over them, so a
// default key that was erased comes back on the next load. A missing or malformed file leaves just
// the defaults.
void Store::load_from_disk() {
  data_ = options_.defaults.is_object() ? options_.defaults : nlohmann::json::object();
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;  // missing or unreadable: empty
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    log::warn(kTarget, "The store file " + path_.filename().string() + " is malformed; it is read as empty");
    return;
  }
  std::size_t unreadable = 0;
  for (auto& [key, value] : parsed.items()) {
    if (protector_ && value.is_string() && ValueProtector::is_sealed(value.get_ref<const std::string&>())) {
      auto plain = protector_->open(value.get_ref<const std::string&>());
      // The sealed text is the value's JSON, so parsing it restores the type. A value that cannot
      // be opened is marked discarded and handled like one that does not parse.
      nlohmann::json v =
          plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json(nlohmann::json::value_t::discarded);
      if (v.is_discarded()) {
        ++unreadable;
        // The key keeps its default, if it has one.
        continue;
      }
      data_[key] = std::move(v);
    } else {
      data_[key] = std::move(value);  // a plain value of an earlier file
    }
  }
  if (unreadable)
    log::warn(kTarget, std::to_string(unreadable) + " protected values of " + path_.filename().string() +
                           " cannot be read with this user's key and are dropped");
}

// Called with mutex_ held after data_ was edited. The store's id is the debouncer key, so a burst
// of changes ends in one save after the last of them.
void Store::changed() {
  ++version_;
  if (debouncer_ && options_.auto_save) {
    debouncer_->schedule(id_, *options_.auto_save, [this] {
      // Takes the locks itself when it runs, and writes nothing if an explicit save got there
      // first.
      if (auto r = save_if_changed(); !r) log::error(kTarget, r.error());
    });
  }
}

std::optional<nlohmann::json> Store::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return *it;
}

bool Store::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return data_.contains(key);
}

void Store::set(const std::string& key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  // Counts as a change even when the new value equals the old one.
  data_[key] = std::move(value);
  changed();
}

bool Store::erase(const std::string& key) {
  std::lock_guard lock(mutex_);
  bool had = data_.erase(key) > 0;
  // Erasing an absent key neither raises the version nor causes a save.
  if (had) changed();
  return had;
}

void Store::clear() {
  std::lock_guard lock(mutex_);
  // Drops the default values too, unlike reset().
  data_ = nlohmann::json::object();
  changed();
}

void Store::reset() {
  std::lock_guard lock(mutex_);
  data_ = options_.defaults.is_object() ? options_.defaults : nlohmann::json::object();
  changed();
}

std::vector<std::string> Store::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto it = data_.begin(); it != data_.end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<nlohmann::json> Store::values() const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> out;
  for (const auto& v : data_) out.push_back(v);
  return out;
}

std::vector<std::pair<std::string, nlohmann::json>> Store::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, nlohmann::json>> out;
  for (auto it = data_.begin(); it != data_.end(); ++it) out.emplace_back(it.key(), it.value());
  return out;
}

std::size_t Store::length() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}

// Throws away unsaved changes. The waiting save is cancelled and the versions are made equal,
// since memory now reflects the file.
void Store::reload() {
  std::lock_guard lock(mutex_);
  if (debouncer_) debouncer_->cancel(id_);
  load_from_disk();
  saved_version_ = version_;
}

bool Store::has_unsaved_changes() const {
  std::lock_guard lock(mutex_);
  return saved_version_ != version_;
}

// Writes even when nothing changed. write_mutex_ is held throughout, but mutex_ only for the copy,
// so reads and changes go on during encryption and disk access.
Result<void> Store::save() {
  std::lock_guard writing(write_mutex_);
  nlohmann::json snapshot;
  std::uint64_t version;
  {
    std::lock_guard lock(mutex_);
    snapshot = data_;
    version = version_;
  }
  return write_snapshot(std::move(snapshot), version);
}

Result<void> Store::save_if_changed() {
  std::lock_guard writing(write_mutex_);
  nlohmann::json snapshot;
  std::uint64_t version;
  {
    std::lock_guard lock(mutex_);
    // Tested only once write_mutex_ is held, so a save that was just finishing is taken into
    // account.
    if (saved_version_ == version_) return {};
    snapshot = data_;
    version = version_;
  }
  return write_snapshot(std::move(snapshot), version);
}

Result<void> Store::write_snapshot(nlohmann::json snapshot, std::uint64_t version) {
  // Called with write_mutex_ held, so snapshots reach the disk in order.
  if (protector_) {
    // Without a key the save fails rather than writing plain text, so a file already on disk stays
    // untouched. The warning appears once per store, the error each time.
    if (!protector_->available()) {
      std::lock_guard lock(mutex_);
      if (!warned_unprotected_) {
        warned_unprotected_ = true;
        log::warn(kTarget, "No Secret Service keeps a per-user key: " + path_.filename().string() +
                               " is kept for this run only and not written");
      }
      return fail("Failed to save " + path_.filename().string() +
                  ": its values cannot be protected without the user's keyring");
    }
    for (auto& [key, value] : snapshot.items()) {
      // Only the values are sealed; the keys stay readable in the file. dump() keeps the type, so
      // the number 42 is sealed as 42 and the string as "42" with its quotes. The copy is changed,
      // not data_.
      auto sealed = protector_->seal(value.dump());
      if (!sealed) return fail("Failed to save " + path_.filename().string() + ": " + sealed.error());
      value = std::move(*sealed);
    }
  }
  std::error_code ec;
  fs::path dir = path_.parent_path();
  // Only a folder created here is restricted to its owner; an existing one keeps its permissions.
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return fail("Failed to save " + path_.filename().string() + ": " + ec.message());
    fs::permissions(dir, fs::perms::owner_all, ec);
  }
  if (auto r = write_private_file(path_, snapshot.dump(2)); !r) return r;
  writes_.fetch_add(1);
  std::lock_guard lock(mutex_);
  // Records the version that was written, not the current one: if version 5 was copied and a
  // change made it 6, the store still counts as unsaved. The comparison keeps a reload() during
  // the write from being set back.
  if (version > saved_version_) saved_version_ = version;
  return {};
}

// StoreCollection

StoreCollection::StoreCollection(fs::path folder, std::shared_ptr<ValueProtector> protector,
                                 std::vector<std::string> protected_names, std::unique_ptr<Debouncer> debouncer)
    : folder_(std::move(folder)),
      protector_(std::move(protector)),
      protected_names_(std::move(protected_names)),
      debouncer_(debouncer ? std::move(debouncer) : std::make_unique<ThreadDebouncer>()) {}

StoreCollection::~StoreCollection() {
  // Stop delayed saves before the stores they point at go; a store someone
  // still holds keeps working without them.
  for (const auto& [name, store] : stores_) store->detach();
  // Joins the thread of a ThreadDebouncer, so a save already under way ends while stores_ still
  // holds its store.
  debouncer_.reset();
}

// The first load of a name fixes its options; later calls get the same store and their options are
// ignored. Creation, including the file read, happens under the lock, so two callers cannot end up
// with separate stores for one file.
Result<std::shared_ptr<Store>> StoreCollection::load(std::string_view name, const StoreOptions& options) {
  if (!valid_store_name(name)) return fail("Invalid store file name '" + std::string(name) + "'");
  if (folder_.empty()) return fail("The application-data folder is unknown");
  std::lock_guard lock(mutex_);
  if (auto it = stores_.find(name); it != stores_.end()) return it->second;
  bool sealed = false;
  // Protection goes by exact name, and other stores get no protector.
  for (const auto& p : protected_names_) sealed = sealed || p == name;
  auto store = std::make_shared<Store>(next_id_++, folder_ / std::string(name), options, sealed ? protector_ : nullptr,
                                       debouncer_.get());
  stores_.emplace(std::string(name), store);
  return store;
}

std::shared_ptr<Store> StoreCollection::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = stores_.find(name);
  return it == stores_.end() ? nullptr : it->second;
}

std::shared_ptr<Store> StoreCollection::by_id(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, store] : stores_)
    if (store->id() == id) return store;
  return nullptr;
}

void StoreCollection::save_all() {
  // The pointers are copied so that the disk writes run without the collection's lock, and stores
  // stay alive meanwhile.
  std::vector<std::shared_ptr<Store>> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [name, store] : stores_) all.push_back(store);
  }
  for (const auto& store : all) {
    // One store's failure is logged and does not keep the rest from being saved.
    if (auto r = store->save_if_changed(); !r) log::warn(kTarget, r.error());
  }
}

}  // namespace corvane::platform::store
