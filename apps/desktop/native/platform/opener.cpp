// The opener facility: outside addresses to the system's handler.
#include <sys/stat.h>

#include "common/log.hpp"
#include "framework/url.hpp"
#include "platform/args.hpp"
#include "platform/facilities.hpp"
#include "platform/plugin_support.hpp"
#include "platform/resources.hpp"
#include "platform/url_scope.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using J = nlohmann::ordered_json;

// ---- opener ----

constexpr const char* kOpenUrl = "plugin:opener|open_url";

// Opens addresses and reveals files for the pages. A page calls a command directly or through the
// injected click script, while links followed out of a page arrive at the external link handler.
// Both address routes pass check_open_url before the launcher sees anything, and the launcher gets
// the checked string, not the one the page sent.
class OpenerPlugin : public fw::Plugin {
 public:
  OpenerPlugin(std::shared_ptr<const permissions::CommandAuthority> authority, std::shared_ptr<UrlLauncher> launcher)
      : authority_(std::move(authority)), launcher_(std::move(launcher)) {}
  std::string name() const override { return "opener"; }
  std::string page_script() const override { return link_click_script(); }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    // The handlers registered here capture this, so the plugin must stay alive for as long as the
    // app can call them.
    app.add_command(kOpenUrl, [this](fw::AppHandle&, fw::Invoke call) {
      auto url = cmdargs::string(call, "url");
      if (!url) return call.responder.fail(url.error());
      // An explicit null counts as absent; any other value is refused, even when the address
      // itself would pass.
      if (const J* with = cmdargs::find(call, "with"); with && !with->is_null())
        return call.responder.fail("Refused to open the address: a chosen program is not allowed");
      // A caller without a grant gets an empty scope here, so the decision is left to
      // check_open_url.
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
      // A window that is already gone counts as not local, as does one showing a page of another
      // origin.
      bool local = w && fw::url::origin_of(w->page_url()) == fw::kAppOrigin;
      // Checked under the name of the open_url command, with the window label standing in for the
      // webview label too. No page waits for an answer on this route, so refusals are only logged.
      auto d = permissions::check_command_access(*authority_, kOpenUrl, {label, label, local});
      if (!d.granted()) return log::warn(kTarget, "a link of window " + label + " was not opened: " + d.refusal);
      auto checked = check_open_url(uri, d.scope);
      if (!checked) return log::warn(kTarget, "a link of window " + label + " was not opened: " + checked.error());
      if (auto opened = launcher_->open_url(*checked); !opened) log::warn(kTarget, opened.error());
    });
    app.add_command("plugin:opener|reveal_item_in_dir", [this](fw::AppHandle&, fw::Invoke call) {
      std::vector<std::string> items;
      // An array in "paths" takes precedence over "path", and entries that are not strings are
      // skipped: ["/a", 5, "/b"] gives two items.
      if (const J* many = cmdargs::find(call, "paths"); many && many->is_array()) {
        for (const auto& p : *many)
          if (p.is_string()) items.push_back(p.get<std::string>());
      } else {
        auto one = cmdargs::string(call, "path");
        if (!one) return call.responder.fail(one.error());
        items.push_back(*one);
      }
      // Reached when the array was empty or held no strings; the single "path" branch has added
      // one item by now.
      if (items.empty()) return call.responder.fail(fw::invalid_argument(call.command, "paths", "expected paths"));
      // Each item is checked just before it is revealed, so a bad second item ends the call with
      // the first one already shown.
      for (const auto& item : items) {
        struct stat st {};
        // The empty test must come first, since front() on an empty string is undefined. lstat
        // does not follow a final link, so a link whose target is gone can still be revealed.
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

}  // namespace

std::unique_ptr<fw::Plugin> Facilities::opener() {
  // A launcher supplied in the options takes precedence over the GIO one.
  return std::make_unique<OpenerPlugin>(options_.authority, options_.launcher ? options_.launcher : system_launcher());
}

}  // namespace corvane::platform
