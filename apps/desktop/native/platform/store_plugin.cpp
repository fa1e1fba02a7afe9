// The store facility: key-value files in the per-user data folder.
#include "common/log.hpp"
#include "framework/url.hpp"
#include "platform/args.hpp"
#include "platform/facilities.hpp"
#include "platform/plugin_support.hpp"
#include "platform/resources.hpp"
#include "platform/store/store.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using J = nlohmann::ordered_json;

// Lets the resource table hand a page a number for a store. The handle shares ownership with the
// collection, so a command that holds it keeps the store alive while it runs.
class StoreHandle : public Resource {
 public:
  explicit StoreHandle(std::shared_ptr<store::Store> s) : store(std::move(s)) {}
  Result<void> close() override { return {}; }  // one store per file for the whole run
  // The entry must survive a close: rids_ keeps the id for the run, and a later load of the same
  // file answers that id again without adding a new handle.
  bool removed_on_close() const override { return false; }
  std::shared_ptr<store::Store> store;
};

// A page first loads a file by name and gets an id, then sends that id as rid with the other
// commands. rids_ leads from name to id, the resource table from id to handle, and the handle to
// the store.
class StorePlugin : public fw::Plugin {
 public:
  StorePlugin(const FacilityOptions& o, std::shared_ptr<Resources> resources)
      : resources_(std::move(resources)),
        stores_(o.data_dir, std::make_shared<store::ValueProtector>(o.key_source), o.protected_stores) {}
  std::string name() const override { return "store"; }

  void on_run_event(fw::AppHandle&, const fw::RunEvent& e) override {
    // A change may still be waiting out its auto-save delay when the run ends. Both events are
    // taken because save_all skips stores without changes, so the second one writes only what
    // changed after the first.
    if (e.kind == fw::RunEvent::Kind::ExitRequested || e.kind == fw::RunEvent::Kind::Exit) stores_.save_all();
  }

  // The two commands that take a file name are registered directly. The ones below take a rid:
  // on() only collects them in handlers_, and the loop at the end registers them.
  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    // Opening may read the file and ask the keyring: off the main thread.
    app.add_command("plugin:store|load", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) { load(call, true); });
    });
    // Only a map lookup, so it needs no worker.
    app.add_command("plugin:store|get_store", [this](fw::AppHandle&, fw::Invoke call) { load(call, false); });
    on("get", [](fw::Invoke& call, store::Store& s) -> Result<json> {
      auto key = cmdargs::string(call, "key");
      if (!key) return fail(key.error());
      auto v = s.get(*key);
      // The flag tells a stored null from a missing key: [null, true] against [null, false].
      return json::array({v ? *v : json(nullptr), v.has_value()});
    });
    on("has", [](fw::Invoke& call, store::Store& s) -> Result<json> {
      auto key = cmdargs::string(call, "key");
      if (!key) return fail(key.error());
      return json(s.has(*key));
    });
    on("set", [](fw::Invoke& call, store::Store& s) -> Result<json> {
      auto key = cmdargs::string(call, "key");
      if (!key) return fail(key.error());
      const J* value = cmdargs::find(call, "value");
      if (!value) return fail(fw::invalid_argument(call.command, "value", "missing"));
      // Arguments keep their key order, but the store holds plain json, whose objects sort by key:
      // {"b":1,"a":2} reads back with "a" first.
      s.set(*key, json(*value));
      return json(nullptr);
    });
    on("delete", [](fw::Invoke& call, store::Store& s) -> Result<json> {
      auto key = cmdargs::string(call, "key");
      if (!key) return fail(key.error());
      return json(s.erase(*key));
    });
    on("clear", [](fw::Invoke&, store::Store& s) -> Result<json> {
      s.clear();
      return json(nullptr);
    });
    on("reset", [](fw::Invoke&, store::Store& s) -> Result<json> {
      s.reset();
      return json(nullptr);
    });
    on("keys", [](fw::Invoke&, store::Store& s) -> Result<json> { return json(s.keys()); });
    on("values", [](fw::Invoke&, store::Store& s) -> Result<json> { return json(s.values()); });
    on("entries", [](fw::Invoke&, store::Store& s) -> Result<json> {
      json out = json::array();
      for (auto& [k, v] : s.entries()) out.push_back(json::array({k, v}));
      return out;
    });
    on("length", [](fw::Invoke&, store::Store& s) -> Result<json> { return json(s.length()); });
    // Reads the file again, hence the worker flag; save below has it for its write.
    on(
        "reload",
        [](fw::Invoke&, store::Store& s) -> Result<json> {
          s.reload();
          return json(nullptr);
        },
        true);
    on(
        "save",
        [](fw::Invoke&, store::Store& s) -> Result<json> {
          if (auto r = s.save(); !r) return fail(r.error());
          return json(nullptr);
        },
        true);
    for (auto& [key, handler] : handlers_) app.add_command(key, handler);
    return fw::PluginInit::Continue;
  }

 private:
  using Op = std::function<Result<json>(fw::Invoke&, store::Store&)>;

  // Wraps an operation with what the rid commands share: finding the store, and turning the result
  // or error into the answer. An operation therefore returns its outcome and does not touch the
  // responder.
  void on(const char* name, Op op, bool on_worker = false) {
    handlers_.emplace_back(std::string("plugin:store|") + name,
                           [this, op = std::move(op), worker = on_worker](fw::AppHandle& app, fw::Invoke call) {
                             // Captures op by value because the worker pool may run this after the
                             // handler has returned. It also uses the plugin through this, so the
                             // plugin must outlive queued calls.
                             auto run = [this, op](fw::Invoke& call) {
                               auto rid = cmdargs::unsigned64(call, "rid");
                               if (!rid) return call.responder.fail(rid.error());
                               auto handle = resources_->get_as<StoreHandle>(call.window_label, *rid);
                               if (!handle) return call.responder.fail("no store with id " + std::to_string(*rid));
                               auto r = op(call, *handle->store);
                               if (!r) return call.responder.fail(r.error());
                               call.responder.ok(*r);
                             };
                             if (worker) {
                               on_worker_pool(app, std::move(call), run);
                             } else {
                               run(call);
                             }
                           });
  }

  // With create false this answers the known id, or null for a file not loaded in this run, and
  // opens nothing.
  void load(fw::Invoke& call, bool create) {
    auto path = cmdargs::string(call, "path");
    if (!path) return call.responder.fail(path.error());
    if (!create) {
      std::lock_guard lock(mutex_);
      auto it = rids_.find(*path);
      return call.responder.ok(it == rids_.end() ? json(nullptr) : json(it->second));
    }
    // Parsed before the store is opened, so bad options fail without creating one. A repeated load
    // is checked too, although its options are then ignored.
    auto options = store::parse_store_options(json(cmdargs::options(call)));
    if (!options) return call.responder.fail(options.error());
    // Done without mutex_, so a slow file read or keyring question does not hold up get_store.
    auto s = stores_.load(*path, *options);
    if (!s) return call.responder.fail(s.error());
    std::lock_guard lock(mutex_);
    // Two loads of one file can arrive here together with the same store. The first inserts the
    // name and adds the handle; the second finds the entry and answers its id. The placeholder 0
    // is replaced before the lock is released.
    auto [it, fresh] = rids_.try_emplace(*path, 0);
    if (fresh) it->second = resources_->add("", std::make_shared<StoreHandle>(*s));
    call.responder.ok(it->second);
  }

  std::shared_ptr<Resources> resources_;
  store::StoreCollection stores_;
  // Guards rids_, which worker threads and get_store both use.
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> rids_;
  std::vector<std::pair<std::string, fw::PlatformHandler>> handlers_;
};

// ---- dialog ----

}  // namespace

std::unique_ptr<fw::Plugin> Facilities::store() { return std::make_unique<StorePlugin>(options_, resources_); }

}  // namespace corvane::platform
