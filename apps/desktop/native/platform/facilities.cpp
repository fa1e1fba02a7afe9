// The opener, store, dialog and file-system facilities.
#include "platform/facilities.hpp"

#include <sys/stat.h>

#include "common/log.hpp"
#include "framework/url.hpp"
#include "platform/args.hpp"
#include "platform/fs_scope.hpp"
#include "platform/resources.hpp"
#include "platform/store/store.hpp"
#include "platform/url_scope.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using J = nlohmann::ordered_json;
constexpr const char* kTarget = "corvane::platform";
constexpr std::size_t kMaxWrite = 256u << 20;

// Runs work for a call on the worker pool (file and keyring access).
void on_worker_pool(fw::AppHandle& app, fw::Invoke call, std::function<void(fw::Invoke&)> work) {
  auto shared = std::make_shared<fw::Invoke>(std::move(call));
  app.workers().spawn([shared, work = std::move(work)] { work(*shared); });
}

// The scope the grants of this caller name, with the plugin's global scope.
permissions::ScopeSet scope_for(const permissions::CommandAuthority& authority, const fw::Invoke& call) {
  auto d = permissions::check_command_access(authority, call.command,
                                             {call.window_label, call.webview_label, call.local_origin});
  return d.granted() ? d.scope : permissions::ScopeSet{};
}

// ---- opener ----

constexpr const char* kOpenUrl = "plugin:opener|open_url";

class OpenerPlugin : public fw::Plugin {
 public:
  OpenerPlugin(std::shared_ptr<const permissions::CommandAuthority> authority, std::shared_ptr<UrlLauncher> launcher)
      : authority_(std::move(authority)), launcher_(std::move(launcher)) {}
  std::string name() const override { return "opener"; }
  std::string page_script() const override { return link_click_script(); }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    app.add_command(kOpenUrl, [this](fw::AppHandle&, fw::Invoke call) {
      auto url = cmdargs::string(call, "url");
      if (!url) return call.responder.fail(url.error());
      if (const J* with = cmdargs::find(call, "with"); with && !with->is_null())
        return call.responder.fail("Refused to open the address: a chosen program is not allowed");
      auto checked = check_open_url(*url, scope_for(*authority_, call));
      if (!checked) return call.responder.fail(checked.error());
      auto opened = launcher_->open_url(*checked);
      if (!opened) return call.responder.fail(opened.error());
      call.responder.ok(nullptr);
    });
    // Links the user follows out of a page open by the same rule as
    // open_url: only where the window's grants let it open that address.
    app.set_external_link_handler([this](fw::AppHandle& app, const std::string& label, const std::string& uri) {
      fw::Window* w = app.window(label);
      bool local = w && fw::url::origin_of(w->page_url()) == fw::kAppOrigin;
      auto d = permissions::check_command_access(*authority_, kOpenUrl, {label, label, local});
      if (!d.granted()) return log::warn(kTarget, "a link of window " + label + " was not opened: " + d.refusal);
      auto checked = check_open_url(uri, d.scope);
      if (!checked) return log::warn(kTarget, "a link of window " + label + " was not opened: " + checked.error());
      if (auto opened = launcher_->open_url(*checked); !opened) log::warn(kTarget, opened.error());
    });
    app.add_command("plugin:opener|reveal_item_in_dir", [this](fw::AppHandle&, fw::Invoke call) {
      std::vector<std::string> items;
      if (const J* many = cmdargs::find(call, "paths"); many && many->is_array()) {
        for (const auto& p : *many)
          if (p.is_string()) items.push_back(p.get<std::string>());
      } else {
        auto one = cmdargs::string(call, "path");
        if (!one) return call.responder.fail(one.error());
        items.push_back(*one);
      }
      if (items.empty()) return call.responder.fail(fw::invalid_argument(call.command, "paths", "expected paths"));
      for (const auto& item : items) {
        struct stat st {};
        if (item.empty() || item.front() != '/' || ::lstat(item.c_str(), &st) != 0)
          return call.responder.fail("Cannot reveal " + item + ": no such file or folder");
        if (auto r = launcher_->reveal(fs::path(item).lexically_normal()); !r) return call.responder.fail(r.error());
      }
      call.responder.ok(nullptr);
    });
    return fw::PluginInit::Continue;
  }

 private:
  std::shared_ptr<const permissions::CommandAuthority> authority_;
  std::shared_ptr<UrlLauncher> launcher_;
};

// ---- store ----

class StoreHandle : public Resource {
 public:
  explicit StoreHandle(std::shared_ptr<store::Store> s) : store(std::move(s)) {}
  Result<void> close() override { return {}; }  // one store per file for the whole run
  bool removed_on_close() const override { return false; }
  std::shared_ptr<store::Store> store;
};

class StorePlugin : public fw::Plugin {
 public:
  StorePlugin(const FacilityOptions& o, std::shared_ptr<Resources> resources)
      : resources_(std::move(resources)),
        stores_(o.data_dir, std::make_shared<store::ValueProtector>(o.key_source), o.protected_stores) {}
  std::string name() const override { return "store"; }

  void on_run_event(fw::AppHandle&, const fw::RunEvent& e) override {
    if (e.kind == fw::RunEvent::Kind::ExitRequested || e.kind == fw::RunEvent::Kind::Exit) stores_.save_all();
  }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    // Opening may read the file and ask the keyring: off the main thread.
    app.add_command("plugin:store|load", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) { load(call, true); });
    });
    app.add_command("plugin:store|get_store", [this](fw::AppHandle&, fw::Invoke call) { load(call, false); });
    on("get", [](fw::Invoke& call, store::Store& s) -> Result<json> {
      auto key = cmdargs::string(call, "key");
      if (!key) return fail(key.error());
      auto v = s.get(*key);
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
    on("reload", [](fw::Invoke&, store::Store& s) -> Result<json> {
      s.reload();
      return json(nullptr);
    }, true);
    on("save", [](fw::Invoke&, store::Store& s) -> Result<json> {
      if (auto r = s.save(); !r) return fail(r.error());
      return json(nullptr);
    }, true);
    for (auto& [key, handler] : handlers_) app.add_command(key, handler);
    return fw::PluginInit::Continue;
  }

 private:
  using Op = std::function<Result<json>(fw::Invoke&, store::Store&)>;

  void on(const char* name, Op op, bool on_worker = false) {
    handlers_.emplace_back(std::string("plugin:store|") + name, [this, op = std::move(op), worker = on_worker](
                                                                     fw::AppHandle& app, fw::Invoke call) {
      auto run = [this, op](fw::Invoke& call) {
        auto rid = cmdargs::unsigned64(call, "rid");
        if (!rid) return call.responder.fail(rid.error());
        auto handle = resources_->get_as<StoreHandle>(call.window_label, *rid);
        if (!handle) return call.responder.fail("no store with id " + std::to_string(*rid));
        auto r = op(call, *handle->store);
        if (!r) return call.responder.fail(r.error());
        call.responder.ok(std::move(*r));
      };
      if (worker) {
        on_worker_pool(app, std::move(call), run);
      } else {
        run(call);
      }
    });
  }

  void load(fw::Invoke& call, bool create) {
    auto path = cmdargs::string(call, "path");
    if (!path) return call.responder.fail(path.error());
    if (!create) {
      std::lock_guard lock(mutex_);
      auto it = rids_.find(*path);
      return call.responder.ok(it == rids_.end() ? json(nullptr) : json(it->second));
    }
    auto options = store::parse_store_options(json(cmdargs::options(call)));
    if (!options) return call.responder.fail(options.error());
    auto s = stores_.load(*path, *options);
    if (!s) return call.responder.fail(s.error());
    std::lock_guard lock(mutex_);
    auto [it, fresh] = rids_.try_emplace(*path, 0);
    if (fresh) it->second = resources_->add("", std::make_shared<StoreHandle>(*s));
    call.responder.ok(it->second);
  }

  std::shared_ptr<Resources> resources_;
  store::StoreCollection stores_;
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> rids_;
  std::vector<std::pair<std::string, fw::PlatformHandler>> handlers_;
};

// ---- dialog ----

Result<FileDialog> file_dialog(const fw::Invoke& call) {
  const J& o = cmdargs::options(call);
  FileDialog d;
  auto text = [&](const char* key, std::string& into) -> Result<void> {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    if (!it->is_string()) return fail(fw::invalid_argument(call.command, key, "expected a string"));
    into = it->get<std::string>();
    return {};
  };
  auto flag = [&](const char* key, bool& into) -> Result<void> {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    if (!it->is_boolean()) return fail(fw::invalid_argument(call.command, key, "expected a boolean"));
    into = it->get<bool>();
    return {};
  };
  for (auto r : {text("title", d.title), text("defaultPath", d.default_path), flag("multiple", d.multiple),
                 flag("directory", d.directory)})
    if (!r) return fail(r.error());
  if (auto f = o.find("filters"); f != o.end() && !f->is_null()) {
    if (!f->is_array()) return fail(fw::invalid_argument(call.command, "filters", "expected an array"));
    for (const auto& item : *f) {
      if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("extensions") ||
          !item["extensions"].is_array())
        return fail(fw::invalid_argument(call.command, "filters", "expected {name, extensions}"));
      FileFilter filter{item["name"].get<std::string>(), {}};
      for (const auto& e : item["extensions"]) {
        if (!e.is_string()) return fail(fw::invalid_argument(call.command, "filters", "extensions are strings"));
        filter.extensions.push_back(e.get<std::string>());
      }
      d.filters.push_back(std::move(filter));
    }
  }
  return d;
}

class DialogPlugin : public fw::Plugin {
 public:
  explicit DialogPlugin(std::shared_ptr<Dialogs> dialogs) : dialogs_(std::move(dialogs)) {}
  std::string name() const override { return "dialog"; }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    if (!dialogs_) dialogs_ = app.host().dialogs();
    app.add_command("plugin:dialog|message", [this](fw::AppHandle& app, fw::Invoke call) {
      if (!dialogs_) return call.responder.fail("the window system shows no dialogs");
      const J& o = cmdargs::options(call);
      MessageDialog m;
      auto msg = o.find("message");
      if (msg == o.end() || !msg->is_string())
        return call.responder.fail(fw::invalid_argument(call.command, "message", "expected a string"));
      m.message = msg->get<std::string>();
      if (auto t = o.find("title"); t != o.end() && t->is_string()) m.title = t->get<std::string>();
      if (auto k = o.find("kind"); k != o.end() && k->is_string()) {
        m.kind = k->get<std::string>();
        if (m.kind != "info" && m.kind != "warning" && m.kind != "error")
          return call.responder.fail(fw::invalid_argument(call.command, "kind", "expected info, warning or error"));
      }
      if (auto b = o.find("buttons"); b != o.end() && !b->is_null()) {
        if (b->is_string() && *b == "OkCancel") {
          m.buttons = {"Ok", "Cancel"};
        } else if (b->is_string() && *b == "YesNo") {
          m.buttons = {"Yes", "No"};
        } else if (b->is_string() && *b == "Ok") {
          m.buttons = {"Ok"};
        } else if (b->is_array() && !b->empty() && b->size() <= 3) {
          m.buttons.clear();
          for (const auto& label : *b) {
            if (!label.is_string()) return call.responder.fail(fw::invalid_argument(call.command, "buttons", "labels are strings"));
            m.buttons.push_back(label.get<std::string>());
          }
        } else {
          return call.responder.fail(fw::invalid_argument(call.command, "buttons", "expected Ok, OkCancel, YesNo or labels"));
        }
      }
      auto buttons = m.buttons;
      auto shared = std::make_shared<fw::Invoke>(std::move(call));
      dialogs_->message(app.window(shared->window_label), m, [shared, buttons](std::optional<std::size_t> chosen) {
        // The affirmative button's label, another's, or null when dismissed.
        if (chosen && *chosen < buttons.size()) {
          shared->responder.ok(buttons[*chosen]);
        } else {
          shared->responder.ok(nullptr);
        }
      });
    });
    app.add_command("plugin:dialog|open", [this](fw::AppHandle& app, fw::Invoke call) {
      if (!dialogs_) return call.responder.fail("the window system shows no dialogs");
      auto d = file_dialog(call);
      if (!d) return call.responder.fail(d.error());
      bool multiple = d->multiple;
      auto shared = std::make_shared<fw::Invoke>(std::move(call));
      dialogs_->open(app.window(shared->window_label), *d, [shared, multiple](std::vector<std::string> picked) {
        if (picked.empty()) return shared->responder.ok(nullptr);
        shared->responder.ok(multiple ? json(picked) : json(picked.front()));
      });
    });
    app.add_command("plugin:dialog|save", [this](fw::AppHandle& app, fw::Invoke call) {
      if (!dialogs_) return call.responder.fail("the window system shows no dialogs");
      auto d = file_dialog(call);
      if (!d) return call.responder.fail(d.error());
      auto shared = std::make_shared<fw::Invoke>(std::move(call));
      dialogs_->save(app.window(shared->window_label), *d, [shared](std::optional<std::string> picked) {
        shared->responder.ok(picked ? json(*picked) : json(nullptr));
      });
    });
    return fw::PluginInit::Continue;
  }

 private:
  std::shared_ptr<Dialogs> dialogs_;
};

// ---- file system ----

class OpenFile : public Resource {
 public:
  explicit OpenFile(std::unique_ptr<PendingFile> f) : file(std::move(f)) {}
  Result<void> close() override {
    std::lock_guard lock(mutex);
    return file->commit();
  }
  std::mutex mutex;
  std::unique_ptr<PendingFile> file;
};

Result<WriteOptions> write_options(const fw::Invoke& call) {
  WriteOptions w;
  const J* o = cmdargs::find(call, "options");
  if (!o || o->is_null()) return w;
  if (!o->is_object()) return fail(fw::invalid_argument(call.command, "options", "expected an object"));
  for (auto [key, into] : {std::pair{"append", &w.append}, std::pair{"create", &w.create},
                           std::pair{"createNew", &w.create_new}}) {
    auto it = o->find(key);
    if (it == o->end() || it->is_null()) continue;
    if (!it->is_boolean()) return fail(fw::invalid_argument(call.command, key, "expected a boolean"));
    *into = it->get<bool>();
  }
  if (auto m = o->find("mode"); m != o->end() && !m->is_null()) {
    if (!m->is_number_unsigned() || m->get<unsigned>() > 0777)
      return fail(fw::invalid_argument(call.command, "mode", "expected file permission bits"));
    w.mode = m->get<unsigned>();
  }
  if (auto r = o->find("read"); r != o->end() && r->is_boolean() && r->get<bool>())
    return fail("Files can be opened for writing only");
  return w;
}

class FsPlugin : public fw::Plugin {
 public:
  FsPlugin(std::shared_ptr<const permissions::CommandAuthority> authority, std::shared_ptr<Resources> resources,
           EnvLookup env)
      : authority_(std::move(authority)), resources_(std::move(resources)), env_(std::move(env)) {}
  std::string name() const override { return "fs"; }

  void on_run_event(fw::AppHandle&, const fw::RunEvent& e) override {
    if (e.kind == fw::RunEvent::Kind::WindowDestroyed) resources_->drop_window(e.window_label);
  }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    app.add_command("plugin:fs|write_file", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) {
        auto target = checked_target(call);
        if (!target) return call.responder.fail(target.error());
        auto data = cmdargs::bytes(call, "data", kMaxWrite);
        if (!data) return call.responder.fail(data.error());
        auto options = write_options(call);
        if (!options) return call.responder.fail(options.error());
        auto written = write_file_atomically(*target, *data, *options);
        if (!written) return call.responder.fail(written.error());
        call.responder.ok(nullptr);
      });
    });
    app.add_command("plugin:fs|open", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) {
        auto target = checked_target(call);
        if (!target) return call.responder.fail(target.error());
        auto options = write_options(call);
        if (!options) return call.responder.fail(options.error());
        auto file = PendingFile::open(*target, *options);
        if (!file) return call.responder.fail(file.error());
        call.responder.ok(resources_->add(call.window_label, std::make_shared<OpenFile>(std::move(*file))));
      });
    });
    app.add_command("plugin:fs|write", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) {
        auto rid = cmdargs::unsigned64(call, "rid");
        if (!rid) return call.responder.fail(rid.error());
        auto file = resources_->get_as<OpenFile>(call.window_label, *rid);
        if (!file) return call.responder.fail("no open file with id " + std::to_string(*rid));
        auto data = cmdargs::bytes(call, "data", kMaxWrite);
        if (!data) return call.responder.fail(data.error());
        std::lock_guard lock(file->mutex);
        auto n = file->file->write(*data);
        if (!n) return call.responder.fail(n.error());
        call.responder.ok(*n);
      });
    });
    return fw::PluginInit::Continue;
  }

 private:
  Result<WriteTarget> checked_target(const fw::Invoke& call) {
    auto path = cmdargs::string(call, "path");
    if (!path) return fail(path.error());
    // The user's folders are read at each write: they may move while we run.
    WriteScope scope = resolve_write_scope(scope_for(*authority_, call), read_user_dirs(env_));
    return check_write_target(*path, scope);
  }

  std::shared_ptr<const permissions::CommandAuthority> authority_;
  std::shared_ptr<Resources> resources_;
  EnvLookup env_;
};

}  // namespace

Facilities::Facilities(FacilityOptions options) : options_(std::move(options)), resources_(std::make_shared<Resources>()) {
  if (!options_.authority)
    options_.authority = std::make_shared<permissions::CommandAuthority>(permissions::build_command_authority());
}
Facilities::~Facilities() = default;

std::unique_ptr<fw::Plugin> Facilities::opener() {
  return std::make_unique<OpenerPlugin>(options_.authority, options_.launcher ? options_.launcher : system_launcher());
}

std::unique_ptr<fw::Plugin> Facilities::store() {
  return std::make_unique<StorePlugin>(options_, resources_);
}

std::unique_ptr<fw::Plugin> Facilities::dialog() {
  return std::make_unique<DialogPlugin>(options_.dialogs);
}

std::unique_ptr<fw::Plugin> Facilities::fs() {
  return std::make_unique<FsPlugin>(options_.authority, resources_, options_.env);
}

}  // namespace corvane::platform
