#pragma once
// The platform's own commands ("plugin:<plugin>|<command>"), each reached
// only after the grant check: the opener, store, dialog and file-system
// facilities, and the window, web-view, app, path and resource commands.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/dialogs.hpp"
#include "permissions/permissions.hpp"
#include "platform/store/protection.hpp"
#include "platform/user_dirs.hpp"

namespace corvane::platform {

// Hands an address to the system's default handler.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual Result<void> open_url(const std::string& url) = 0;
  // Shows the item in the file manager (its folder, with it selected).
  virtual Result<void> reveal(const std::filesystem::path& item) = 0;
};
std::shared_ptr<UrlLauncher> system_launcher();  // gio.launcher.cpp

using fw::Dialogs;
using fw::FileDialog;
using fw::FileFilter;
using fw::MessageDialog;

struct FacilityOptions {
  std::shared_ptr<const permissions::CommandAuthority> authority;
  std::filesystem::path data_dir;  // the store files live here
  store::KeySource key_source;     // the per-user key; empty: none
  std::vector<std::string> protected_stores{"auth.json"};
  std::shared_ptr<UrlLauncher> launcher;
  std::shared_ptr<Dialogs> dialogs;  // empty: the window system's own
  EnvLookup env = process_env();
};

class Resources;

// The facilities in their registration order, with the objects they share.
class Facilities {
 public:
  explicit Facilities(FacilityOptions options);
  ~Facilities();

  std::unique_ptr<fw::Plugin> opener();
  std::unique_ptr<fw::Plugin> store();
  std::unique_ptr<fw::Plugin> dialog();
  std::unique_ptr<fw::Plugin> fs();
  // window, webview, app, path and resources commands.
  void add_core_commands(fw::Builder& builder);

 private:
  FacilityOptions options_;
  std::shared_ptr<Resources> resources_;
};

// The framework's check in front of every platform command, over the table.
inline fw::AccessCheck access_check(std::shared_ptr<const permissions::CommandAuthority> authority) {
  return [authority = std::move(authority)](const fw::AccessRequest& r) -> Result<void> {
    auto refusal = permissions::refusal_for(*authority, r.command, {r.window_label, r.webview_label, r.local_origin});
    if (refusal) return fail(std::move(*refusal));
    return {};
  };
}

// Real-window tests answer the save dialog with this path instead of the
// chooser; only a program started with `--automation` honours it.
inline constexpr const char* kScriptedSavePathVar = "CORVANE_TEST_SAVE_PATH";
std::optional<std::string> scripted_save_path(bool automation, const EnvLookup& env);

struct WriteScope;
// The save dialog opens where saving works: a bare or out-of-scope default
// path goes to Downloads (else the first folder of the scope); an untitled
// dialog is titled by the file's name; a pick outside the scope is refused in
// the dialog itself.
void place_save_dialog(FileDialog& d, const WriteScope& scope, const std::optional<std::filesystem::path>& downloads);

// The page script that hands link clicks to the opener.
std::string link_click_script();

}  // namespace corvane::platform
