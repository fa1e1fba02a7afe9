/*
 * Checks key-value stores kept as JSON files, from a change through the delayed save to the bytes
 * on disk. Fixture builds a StoreCollection over a folder with a chosen key and a ManualDebouncer,
 * so the test decides when a waiting save runs. Opening another Fixture on the same folder shows
 * what a later run would read. In these fixtures auth.json is the protected store, whose values
 * are sealed with the key, and other names stay plain. The last two tests cover option parsing and
 * ValueProtector on their own.
 */
#include "platform/store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "framework/testing/eventually.hpp"
#include "framework/testing/temp_dir.hpp"

namespace corvane::platform::store {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Runs delayed tasks only when the test says so.
class ManualDebouncer final : public Debouncer {
 public:
  // Scheduling again under the same id replaces the waiting task, which is how a restarted wait
  // looks without a clock.
  void schedule(std::uint64_t id, std::chrono::milliseconds delay, std::function<void()> task) override {
    ++schedules;
    last_delay = delay;
    pending[id] = std::move(task);
  }
  void cancel(std::uint64_t id) override { pending.erase(id); }
  void fire_all() {
    // The tasks are moved out first because one may schedule or cancel while it runs, which would
    // otherwise change the map during the loop. A moved-from map has no guaranteed content, hence
    // the clear().
    auto now = std::move(pending);
    pending.clear();
    for (auto& [id, task] : now) task();
  }
  std::map<std::uint64_t, std::function<void()>> pending;
  int schedules = 0;
  std::chrono::milliseconds last_delay{0};
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The key is copied into the callback, so it does not depend on the caller's variable. An empty
// optional plays a machine that can supply no key.
std::shared_ptr<ValueProtector> protector_with(std::optional<Key> key) {
  return std::make_shared<ValueProtector>([key] { return key; });
}

struct Fixture {
  explicit Fixture(std::optional<Key> key, const fs::path& folder) {
    auto d = std::make_unique<ManualDebouncer>();
    // The raw pointer has to be taken before the move below, which hands ownership to the
    // collection.
    debouncer = d.get();
    stores = std::make_unique<StoreCollection>(folder, protector_with(key), std::vector<std::string>{"auth.json"},
                                               std::move(d));
  }
  std::shared_ptr<Store> open(const char* name) {
    auto s = stores->load(name, StoreOptions{});
    EXPECT_TRUE(s.ok());
    return s.ok() ? *s : nullptr;
  }
  // Owned by stores, so it is valid only as long as the collection lives.
  ManualDebouncer* debouncer;
  std::unique_ptr<StoreCollection> stores;
};

TEST(StoreFile, PlainStoreRoundTripInAPrivateFile) {
  testing::TempDir t;
  fs::path folder = t.path() / "app";
  {
    // The block ends this fixture before the file is inspected and reopened, so the second one can
    // get its values from disk only.
    Fixture f(std::nullopt, folder);
    auto s = f.open("settings.json");
    EXPECT_FALSE(s->is_protected());
    s->set("a", "x");
    s->set("n", 3);
    EXPECT_TRUE(s->erase("n"));
    EXPECT_FALSE(s->erase("n"));
    EXPECT_FALSE(fs::exists(folder));  // nothing written before the delay
    f.debouncer->fire_all();
    // Two sets and a successful erase add up to one write.
    EXPECT_EQ(s->writes(), 1u);
  }
  // The exact text fixes the two-space indent and shows that the erased "n" left no trace.
  EXPECT_EQ(read(folder / "settings.json"), "{\n  \"a\": \"x\"\n}");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "settings.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A single name in the folder means the save left no temporary behind.
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename(), "settings.json");

  Fixture again(std::nullopt, folder);
  auto s = again.open("settings.json");
  EXPECT_EQ(s->get("a"), json("x"));
  EXPECT_EQ(s->get("n"), std::nullopt);
  EXPECT_EQ(s->keys(), std::vector<std::string>{"a"});
}

TEST(StoreFile, ABurstOfFourSetsIsWrittenOnce) {
  testing::TempDir t;
  Fixture f(random_key(), t.path());
  auto s = f.open("auth.json");
  for (const char* k : {"accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt"}) s->set(k, "v");
  EXPECT_EQ(f.debouncer->pending.size(), 1u);  // each set restarted the one wait
  // open() passes plain StoreOptions, so this is the default delay.
  EXPECT_EQ(f.debouncer->last_delay, std::chrono::milliseconds(100));
  f.debouncer->fire_all();
  EXPECT_EQ(s->writes(), 1u);
  // The first round emptied the pending map and saved the changes, so neither this call nor
  // save_all has a reason to write again.
  f.debouncer->fire_all();
  f.stores->save_all();
  EXPECT_EQ(s->writes(), 1u);  // nothing left to save
}

TEST(StoreFile, RealTimerWritesTheBurstOnceAfterTheDelay) {
  testing::TempDir t;
  // No debouncer is passed here, so the collection runs on its own timer.
  StoreCollection stores(t.path(), protector_with(std::nullopt), {});
  auto s = *stores.load("prefs.json", StoreOptions{});
  for (int i = 0; i < 4; ++i) s->set("k" + std::to_string(i), i);
  testing::eventually([&] { return s->writes() > 0; });
  EXPECT_EQ(s->writes(), 1u);
  EXPECT_FALSE(s->has_unsaved_changes());
  // Four entries show that the single write came after the last set, not after the first.
  EXPECT_EQ(json::parse(read(t.path() / "prefs.json")).size(), 4u);
}

TEST(StoreFile, ExitSavesEveryStoreWithPendingChanges) {
  testing::TempDir t;
  Fixture f(random_key(), t.path());
  auto a = f.open("a.json");
  auto b = f.open("b.json");
  auto untouched = f.open("c.json");
  a->set("x", 1);
  b->set("y", 2);
  f.stores->save_all();
  EXPECT_EQ(a->writes(), 1u);
  EXPECT_EQ(b->writes(), 1u);
  EXPECT_EQ(untouched->writes(), 0u);
  // Loading a name does not create its file; only a change followed by a save does.
  EXPECT_FALSE(fs::exists(t.path() / "c.json"));
  f.debouncer->fire_all();  // the waits that were cut short find nothing left
  EXPECT_EQ(a->writes(), 1u);
}

TEST(StoreFile, ProtectedValuesNeedTheSameUsersKey) {
  testing::TempDir t;
  Key mine = random_key();
  {
    Fixture f(mine, t.path());
    auto s = f.open("auth.json");
    EXPECT_TRUE(s->is_protected());
    s->set("refreshToken", "secret-refresh-token");
    s->set("user", R"({"id":"u1"})");
    f.stores->save_all();
  }
  std::string text = read(t.path() / "auth.json");
  EXPECT_EQ(text.find("secret-refresh-token"), std::string::npos) << text;
  json onDisk = json::parse(text);
  // The file remains ordinary JSON, with each value sealed separately as a string that carries the
  // prefix.
  for (auto& [k, v] : onDisk.items()) EXPECT_TRUE(v.get<std::string>().starts_with("cvp1:")) << k;

  {
    Fixture same(mine, t.path());
    auto s = same.open("auth.json");
    EXPECT_EQ(s->get("refreshToken"), json("secret-refresh-token"));
    // The value is a string that happens to contain JSON; it has to come back as that string, not
    // as a parsed object.
    EXPECT_EQ(s->get("user"), json(R"({"id":"u1"})"));
  }
  {
    // Under another key the values cannot be opened, and they count as absent: loading still
    // succeeds, with length 0.
    Fixture other(random_key(), t.path());
    auto s = other.open("auth.json");
    EXPECT_EQ(s->get("refreshToken"), std::nullopt);
    EXPECT_EQ(s->length(), 0u);
  }
  EXPECT_EQ(read(t.path() / "auth.json"), text);  // reading alone never rewrites
}

// One new value is enough to seal the whole store: the two plain entries from the file and the
// added one give size 3, and the old token no longer appears as text.
TEST(StoreFile, PlainValuesOfEarlierFilesAreReadAndSealedOnTheNextSave) {
  testing::TempDir t;
  std::ofstream(t.path() / "auth.json") << R"({"accessToken": "old-plain-token", "user": "{}"})";
  Fixture f(random_key(), t.path());
  auto s = f.open("auth.json");
  EXPECT_EQ(s->get("accessToken"), json("old-plain-token"));
  s->set("refreshToken", "r");
  f.debouncer->fire_all();
  std::string text = read(t.path() / "auth.json");
  EXPECT_EQ(text.find("old-plain-token"), std::string::npos);
  EXPECT_EQ(json::parse(text).size(), 3u);
}

// Without a key the protected store works in memory only. The file of the earlier run must
// survive, because a later run that has the key again could still open it; overwriting it would
// lose those values.
TEST(StoreFile, WithoutAKeyNothingIsWrittenAndTheRunKeepsItsValues) {
  testing::TempDir t;
  Key earlier = random_key();
  {
    Fixture f(earlier, t.path());
    f.open("auth.json")->set("accessToken", "from-an-earlier-run");
    f.stores->save_all();
  }
  std::string before = read(t.path() / "auth.json");
  Fixture f(std::nullopt, t.path());
  auto s = f.open("auth.json");
  EXPECT_EQ(s->get("accessToken"), std::nullopt);
  s->set("accessToken", "this-run");
  f.debouncer->fire_all();
  f.stores->save_all();
  // An explicit save has to report the failure to its caller.
  EXPECT_FALSE(s->save().ok());
  EXPECT_EQ(s->get("accessToken"), json("this-run"));
  EXPECT_EQ(read(t.path() / "auth.json"), before);
  for (const auto& e : fs::directory_iterator(t.path())) EXPECT_EQ(e.path().filename(), "auth.json");
}

TEST(StoreFile, MissingOrMalformedFilesGiveAnEmptyStoreAndStayUntilAChange) {
  testing::TempDir t;
  // Only an object counts as a store: the array and the string are valid JSON but are treated like
  // the broken and the empty text.
  const char* bodies[] = {"{not json", "[1,2,3]", "\"text\"", ""};
  for (const char* body : bodies) {
    std::ofstream(t.path() / "broken.json", std::ios::trunc) << body;
    // A collection hands back the store it already has for a name, so each body needs a new
    // fixture to be read at all.
    Fixture f(std::nullopt, t.path());
    auto s = f.open("broken.json");
    EXPECT_EQ(s->length(), 0u) << body;
    // Nothing has changed yet, so neither path may replace the unreadable file; the set below is
    // what permits it.
    f.debouncer->fire_all();
    f.stores->save_all();
    EXPECT_EQ(read(t.path() / "broken.json"), body);
    s->set("k", true);
    f.stores->save_all();
    EXPECT_EQ(json::parse(read(t.path() / "broken.json")), json({{"k", true}}));
  }
  Fixture f(std::nullopt, t.path() / "absent-folder");
  EXPECT_EQ(f.open("none.json")->length(), 0u);
}

TEST(StoreFile, OneStorePerNameAndHostileNamesRefused) {
  testing::TempDir t;
  Fixture f(std::nullopt, t.path());
  StoreOptions with_defaults;
  with_defaults.defaults = {{"theme", "dark"}};
  auto a = *f.stores->load("x.json", with_defaults);
  auto b = *f.stores->load("x.json", StoreOptions{});
  // The second load returns the existing store, and its options without defaults do not take the
  // theme away.
  EXPECT_EQ(a, b);
  EXPECT_EQ(f.stores->by_id(a->id()), a);
  EXPECT_EQ(f.stores->find("x.json"), a);
  EXPECT_EQ(f.stores->find("y.json"), nullptr);
  EXPECT_EQ(a->get("theme"), json("dark"));
  a->set("theme", "light");
  // reset() goes back to the defaults, whereas clear() below removes those as well and leaves
  // length 0.
  a->reset();
  EXPECT_EQ(a->get("theme"), json("dark"));
  a->clear();
  EXPECT_EQ(a->length(), 0u);
  // A name must stay a plain file name inside the folder: separators, parent steps, a leading dot,
  // spaces, control characters and the empty name are refused.
  for (const char* name : {"", "../x.json", "/etc/passwd", "a/b.json", ".hidden", "a b.json", "..", "x\n.json"})
    EXPECT_FALSE(f.stores->load(name, StoreOptions{}).ok()) << name;
}

TEST(StoreFile, ReloadDropsUnsavedChanges) {
  testing::TempDir t;
  Fixture f(std::nullopt, t.path());
  auto s = f.open("r.json");
  s->set("a", 1);
  ASSERT_TRUE(s->save().ok());
  // Memory now holds 2 while the file holds 1, and a save is waiting. Reload has to drop both the
  // value and the wait.
  s->set("a", 2);
  s->reload();
  EXPECT_EQ(s->get("a"), json(1));
  EXPECT_FALSE(s->has_unsaved_changes());
  EXPECT_TRUE(f.debouncer->pending.empty());
}

// Null, an empty object and autoSave true all give the default delay, false gives no delay value
// at all, and a whole number is taken as milliseconds. Negative, fractional and non-numeric values
// are refused, as is 3600000, one hour, for being too long.
TEST(StoreOptionsParse, Table) {
  EXPECT_EQ(parse_store_options(nullptr)->auto_save, kDefaultAutoSave);
  EXPECT_EQ(parse_store_options(json::object())->auto_save, kDefaultAutoSave);
  EXPECT_EQ(parse_store_options({{"autoSave", false}})->auto_save, std::nullopt);
  EXPECT_EQ(parse_store_options({{"autoSave", true}})->auto_save, kDefaultAutoSave);
  EXPECT_EQ(parse_store_options({{"autoSave", 250}})->auto_save, std::chrono::milliseconds(250));
  EXPECT_EQ(parse_store_options({{"defaults", {{"a", 1}}}})->defaults, json({{"a", 1}}));
  for (json bad : {json(1), json({{"autoSave", -1}}), json({{"autoSave", 1.5}}), json({{"autoSave", "yes"}}),
                   json({{"autoSave", 3600000}}), json({{"defaults", json::array()}})})
    EXPECT_FALSE(parse_store_options(bad).ok()) << bad;
}

TEST(Protection, SealOpenAndDamage) {
  // The callback returns a different random key per call, so opening what was sealed works only if
  // the protector asks once and keeps the answer.
  ValueProtector p([] { return std::optional(random_key()); });
  auto sealed = p.seal("\"hello\"");
  ASSERT_TRUE(sealed.ok());
  EXPECT_TRUE(ValueProtector::is_sealed(*sealed));
  EXPECT_NE(*p.seal("\"hello\""), *sealed);  // a fresh nonce each time
  EXPECT_EQ(*p.open(*sealed), "\"hello\"");
  std::string flipped = *sealed;
  // Picking B when the character is already A guarantees a real change, which open() must then
  // detect.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(p.open(flipped).ok());
  // Three more inputs that must fail: the prefix with nothing behind it, a body that cannot be
  // decoded, and text without the prefix.
  EXPECT_FALSE(p.open("cvp1:").ok());
  EXPECT_FALSE(p.open("cvp1:!!!").ok());
  EXPECT_FALSE(p.open("plain").ok());

  int asked = 0;
  ValueProtector none([&] {
    ++asked;
    return std::optional<Key>();
  });
  EXPECT_FALSE(none.available());
  EXPECT_FALSE(none.seal("x").ok());
  EXPECT_FALSE(none.available());
  EXPECT_EQ(asked, 1);  // the answer holds for the run
}

}  // namespace
}  // namespace corvane::platform::store
