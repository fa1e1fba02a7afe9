// The dialog facility: message and file dialogs of the window system.
#include "common/log.hpp"
#include "framework/url.hpp"
#include "platform/args.hpp"
#include "platform/facilities.hpp"
#include "platform/fs_scope.hpp"
#include "platform/plugin_support.hpp"
#include "platform/resources.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using J = nlohmann::ordered_json;

// Shared by open and save. An option that is absent or null keeps the value a fresh FileDialog
// starts with; a present value of the wrong type ends the call with an invalid_argument error
// naming the key.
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
  // The braced list runs all four readers before the loop looks at a result, so d may be partly
  // filled when an error is found; it is local and dropped then. With several bad options the
  // first in this order is reported.
  for (auto r : {text("title", d.title), text("defaultPath", d.default_path), flag("multiple", d.multiple),
                 flag("directory", d.directory)})
    if (!r) return fail(r.error());
  if (auto f = o.find("filters"); f != o.end() && !f->is_null()) {
    if (!f->is_array()) return fail(fw::invalid_argument(call.command, "filters", "expected an array"));
    for (const auto& item : *f) {
      // The tests must run left to right: item is const, and indexing a const JSON object with a
      // key it lacks is undefined, so contains() comes before each lookup.
      if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("extensions") ||
          !item["extensions"].is_array())
        return fail(fw::invalid_argument(call.command, "filters", "expected {name, extensions}"));
      // An empty extensions array is accepted and gives a filter with a name and no extensions.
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

// Where the page's write of a picked path will be allowed: the file-system
// scope of the same caller, over the user's folders as they are now.
WriteScope save_scope(const permissions::CommandAuthority* authority, const fw::Invoke& call, const EnvLookup& env) {
  // The set stays empty when there is no authority or the grant is refused. The scope then has no
  // allowed folders, and place_save_dialog sets no refusal callback.
  permissions::ScopeSet set;
  if (authority) {
    // The command looked up is the write that follows the pick, not the dialog command held in
    // call.
    auto d = permissions::check_command_access(*authority, "plugin:fs|write_file",
                                               {call.window_label, call.webview_label, call.local_origin});
    if (d.granted()) set = d.scope;
  }
  return resolve_write_scope(set, env ? read_user_dirs(env) : UserDirs{});
}

}  // namespace

// Works in a fixed order: the name is taken from the page's path before default_path is rewritten,
// because the title needs it too. With "report.pdf" and Downloads at /home/u/Downloads, the path
// is not absolute, so it becomes /home/u/Downloads/report.pdf, and an empty title becomes
// "report.pdf".
void place_save_dialog(FileDialog& d, const WriteScope& scope, const std::optional<fs::path>& downloads) {
  fs::path wanted(d.default_path);
  std::string name = wanted.filename().string();
  // Appending ".." to the chosen folder would open its parent, so such names are dropped and the
  // folder alone is used.
  if (name == "." || name == "..") name.clear();
  // A bare name would open in the working folder, where nothing may be saved;
  // a folder outside the scope likewise. Downloads is where saving works.
  bool inside = wanted.is_absolute() && check_write_target(d.default_path, scope).ok();
  if (!inside) {
    std::optional<fs::path> folder = downloads;
    // With neither a Downloads folder nor an allowed one, default_path is left as the page gave
    // it.
    if (!folder && !scope.allow.empty()) folder = scope.allow.front();
    if (folder) d.default_path = (name.empty() ? *folder : *folder / name).string();
  }
  if (d.title.empty()) d.title = name;
  if (scope.allow.empty()) return;
  std::string places;
  for (const auto& p : scope.allow) places += (places.empty() ? "" : ", ") + p.string();
  // Runs while the dialog is open, after this function has returned, so scope and places are
  // captured by copy. Returning nullopt accepts the pick; a string is the reason for refusing it.
  d.refuse = [scope, places](const std::string& picked) -> std::optional<std::string> {
    if (check_write_target(picked, scope).ok()) return std::nullopt;
    return "Files can be saved only in the Downloads, Documents and Desktop folders (" + places +
           "). Choose a place in one of them.";
  };
}

namespace {

// Each handler reads what it needs from the call, moves the call into a shared pointer and answers
// from the dialog's callback. The handlers capture this, so the plugin must outlive the commands
// it registers.
class DialogPlugin : public fw::Plugin {
 public:
  DialogPlugin(std::shared_ptr<Dialogs> dialogs, EnvLookup env,
               std::shared_ptr<const permissions::CommandAuthority> authority)
      : dialogs_(std::move(dialogs)), env_(std::move(env)), authority_(std::move(authority)) {}
  std::string name() const override { return "dialog"; }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    // A Dialogs object given in the options wins over the host's. The pointer may still be null
    // afterwards, which is why each command tests it.
    if (!dialogs_) dialogs_ = app.host().dialogs();
    app.add_command("plugin:dialog|message", [this](fw::AppHandle& app, fw::Invoke call) {
      if (!dialogs_) return call.responder.fail("the window system shows no dialogs");
      const J& o = cmdargs::options(call);
      MessageDialog m;
      auto msg = o.find("message");
      // The message is the one required option. A title or kind that is not a string is ignored,
      // but a string kind outside the three known ones is refused.
      if (msg == o.end() || !msg->is_string())
        return call.responder.fail(fw::invalid_argument(call.command, "message", "expected a string"));
      m.message = msg->get<std::string>();
      if (auto t = o.find("title"); t != o.end() && t->is_string()) m.title = t->get<std::string>();
      if (auto k = o.find("kind"); k != o.end() && k->is_string()) {
        m.kind = k->get<std::string>();
        if (m.kind != "info" && m.kind != "warning" && m.kind != "error")
          return call.responder.fail(fw::invalid_argument(call.command, "kind", "expected info, warning or error"));
      }
      // Takes a preset name or an array of one to three labels: "YesNo" gives Yes and No, while an
      // empty array or four labels end in the error below. Absent or null keeps the default
      // buttons of MessageDialog.
      if (auto b = o.find("buttons"); b != o.end() && !b->is_null()) {
        if (b->is_string() && *b == "OkCancel") {
          m.buttons = {"Ok", "Cancel"};
        } else if (b->is_string() && *b == "YesNo") {
          m.buttons = {"Yes", "No"};
        } else if (b->is_string() && *b == "Ok") {
          m.buttons = {"Ok"};
        } else if (b->is_array() && !b->empty() && b->size() <= 3) {
          // Labels are appended below, so whatever buttons the MessageDialog started with must go
          // first.
          m.buttons.clear();
          for (const auto& label : *b) {
            if (!label.is_string())
              return call.responder.fail(fw::invalid_argument(call.command, "buttons", "labels are strings"));
            m.buttons.push_back(label.get<std::string>());
          }
        } else {
          return call.responder.fail(
              fw::invalid_argument(call.command, "buttons", "expected Ok, OkCancel, YesNo or labels"));
        }
      }
      // The callback receives only an index, so it keeps its own copy of the labels to turn that
      // into the answer.
      auto buttons = m.buttons;
      // Keeps the responder alive until the user answers. From here on call is moved from, so the
      // window label is read through shared.
      auto shared = std::make_shared<fw::Invoke>(std::move(call));
      dialogs_->message(app.window(shared->window_label), m, [shared, buttons](std::optional<std::size_t> chosen) {
        // The affirmative button's label, another's, or null when dismissed.
        if (chosen && *chosen < buttons.size()) {
          // With Yes and No, index 1 answers "No". An index past the labels is answered with null,
          // like a dismissal.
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
      // Copied out because the callback needs it after d is gone.
      bool multiple = d->multiple;
      auto shared = std::make_shared<fw::Invoke>(std::move(call));
      dialogs_->open(app.window(shared->window_label), *d, [shared, multiple](std::vector<std::string> picked) {
        // Cancelling gives null whether or not several files were allowed.
        if (picked.empty()) return shared->responder.ok(nullptr);
        // The shape follows the option, not the number of files: one pick with multiple set is
        // still an array of one string.
        shared->responder.ok(multiple ? json(picked) : json(picked.front()));
      });
    });
    app.add_command("plugin:dialog|save", [this](fw::AppHandle& app, fw::Invoke call) {
      auto d = file_dialog(call);
      if (!d) return call.responder.fail(d.error());
      // Comes after the options are checked, so bad options fail in scripted runs too, and before
      // the test of dialogs_, so a scripted save needs no window system.
      if (auto scripted = scripted_save_path(app.context().host.automation, env_)) {
        log::info("dialog", "save dialog answered by " + std::string(kScriptedSavePathVar));
        return call.responder.ok(*scripted);
      }
      if (!dialogs_) return call.responder.fail("the window system shows no dialogs");
      // Reads the labels and origin in call, so it must run before call is moved below.
      WriteScope scope = save_scope(authority_.get(), call, env_);
      place_save_dialog(*d, scope, env_ ? read_user_dirs(env_).download : std::nullopt);
      auto shared = std::make_shared<fw::Invoke>(std::move(call));
      dialogs_->save(app.window(shared->window_label), *d, [shared](std::optional<std::string> picked) {
        shared->responder.ok(picked ? json(*picked) : json(nullptr));
      });
    });
    return fw::PluginInit::Continue;
  }

 private:
  std::shared_ptr<Dialogs> dialogs_;
  EnvLookup env_;
  std::shared_ptr<const permissions::CommandAuthority> authority_;
};

// ---- file system ----

}  // namespace

// Gives a path only when the variable is set, not empty, and automation is on. In the other cases
// nullopt lets the save command go on to the real chooser.
std::optional<std::string> scripted_save_path(bool automation, const EnvLookup& env) {
  if (!env) return std::nullopt;
  auto path = env(kScriptedSavePathVar);
  if (!path || path->empty()) return std::nullopt;
  if (!automation) {
    // Once per process is enough to explain why the chooser still opens.
    static bool warned = false;
    if (!warned) log::warn("dialog", std::string(kScriptedSavePathVar) + " is ignored without --automation");
    warned = true;
    return std::nullopt;
  }
  return path;
}

// The Facilities constructor fills in an authority when the caller gave none, so the one passed
// here is set.
std::unique_ptr<fw::Plugin> Facilities::dialog() {
  return std::make_unique<DialogPlugin>(options_.dialogs, options_.env, options_.authority);
}

}  // namespace corvane::platform
