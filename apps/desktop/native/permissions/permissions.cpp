/*
 * Decides which window may call which plugin command and with what scope entries.
 * build_command_authority expands the kRows table into grants keyed by command.
 * check_command_access filters those grants by the caller's window, webview and origin, looks at
 * denials first, and gathers the scopes of the grants that match. Commands without the plugin
 * prefix come back as Own without a lookup. The remaining public functions count a table's grants
 * or reduce a decision to its refusal text. The checks read the authority and do not change it.
 */
#include "permissions/permissions.hpp"

#include <array>

namespace corvane::permissions {
namespace {

// Main gives a grant to the label main, Panels to labels that match panel-*, and Both to the two
// of them.
enum class Who { Both, Main, Panels };

struct Row {
  std::string_view plugin;
  std::string_view command;
  Who who;
  // When true, the row's grants carry kFileWriteScope, whose path patterns then reach the
  // decision.
  bool file_scope = false;
};

// The grants, by plugin. A Both row yields one grant for "main" and one for
// "panel-*".
constexpr auto kRows = std::to_array<Row>({
    // app
    {"app", "bundle_type", Who::Both},
    {"app", "framework_version", Who::Both},
    {"app", "identifier", Who::Both},
    {"app", "name", Who::Both},
    {"app", "register_listener", Who::Both},
    {"app", "remove_listener", Who::Both},
    {"app", "supports_multiple_windows", Who::Both},
    {"app", "version", Who::Both},
    // deep-link
    {"deep-link", "get_current", Who::Main},
    // dialog
    {"dialog", "message", Who::Main},
    {"dialog", "open", Who::Main},
    {"dialog", "save", Who::Main},
    // event
    {"event", "emit", Who::Main},
    {"event", "emit_to", Who::Main},
    {"event", "listen", Who::Both},
    {"event", "unlisten", Who::Both},
    // fs
    {"fs", "open", Who::Main, true},
    {"fs", "write", Who::Main, true},
    {"fs", "write_file", Who::Main, true},
    // image
    {"image", "from_bytes", Who::Both},
    {"image", "from_path", Who::Both},
    {"image", "new", Who::Both},
    {"image", "rgba", Who::Both},
    {"image", "size", Who::Both},
    // menu
    {"menu", "append", Who::Both},
    {"menu", "create_default", Who::Both},
    {"menu", "get", Who::Both},
    {"menu", "insert", Who::Both},
    {"menu", "is_checked", Who::Both},
    {"menu", "is_enabled", Who::Both},
    {"menu", "items", Who::Both},
    {"menu", "new", Who::Both},
    {"menu", "popup", Who::Both},
    {"menu", "prepend", Who::Both},
    {"menu", "remove", Who::Both},
    {"menu", "remove_at", Who::Both},
    {"menu", "set_accelerator", Who::Both},
    {"menu", "set_as_app_menu", Who::Both},
    {"menu", "set_as_help_menu_for_nsapp", Who::Both},
    {"menu", "set_as_window_menu", Who::Both},
    {"menu", "set_as_windows_menu_for_nsapp", Who::Both},
    {"menu", "set_checked", Who::Both},
    {"menu", "set_enabled", Who::Both},
    {"menu", "set_icon", Who::Both},
    {"menu", "set_text", Who::Both},
    {"menu", "text", Who::Both},
    // opener
    {"opener", "open_url", Who::Main},
    {"opener", "reveal_item_in_dir", Who::Main},
    // path
    {"path", "basename", Who::Both},
    {"path", "dirname", Who::Both},
    {"path", "extname", Who::Both},
    {"path", "is_absolute", Who::Both},
    {"path", "join", Who::Both},
    {"path", "normalize", Who::Both},
    {"path", "resolve", Who::Both},
    {"path", "resolve_directory", Who::Both},
    // resources
    {"resources", "close", Who::Both},
    // store
    {"store", "clear", Who::Both},
    {"store", "delete", Who::Both},
    {"store", "entries", Who::Both},
    {"store", "get", Who::Both},
    {"store", "get_store", Who::Both},
    {"store", "has", Who::Both},
    {"store", "keys", Who::Both},
    {"store", "length", Who::Both},
    {"store", "load", Who::Both},
    {"store", "reload", Who::Both},
    {"store", "reset", Who::Both},
    {"store", "save", Who::Both},
    {"store", "set", Who::Both},
    {"store", "values", Who::Both},
    // tray
    {"tray", "get_by_id", Who::Both},
    {"tray", "new", Who::Both},
    {"tray", "remove_by_id", Who::Both},
    {"tray", "set_icon", Who::Both},
    {"tray", "set_icon_as_template", Who::Both},
    {"tray", "set_icon_with_as_template", Who::Both},
    {"tray", "set_menu", Who::Both},
    {"tray", "set_show_menu_on_left_click", Who::Both},
    {"tray", "set_temp_dir_path", Who::Both},
    {"tray", "set_title", Who::Both},
    {"tray", "set_tooltip", Who::Both},
    {"tray", "set_visible", Who::Both},
    // webview
    {"webview", "create_webview_window", Who::Main},
    {"webview", "get_all_webviews", Who::Both},
    {"webview", "internal_toggle_devtools", Who::Both},
    {"webview", "set_webview_zoom", Who::Both},
    {"webview", "webview_position", Who::Both},
    {"webview", "webview_size", Who::Both},
    // window
    {"window", "activity_name", Who::Both},
    {"window", "available_monitors", Who::Both},
    {"window", "close", Who::Both},
    {"window", "current_monitor", Who::Both},
    {"window", "cursor_position", Who::Both},
    {"window", "destroy", Who::Panels},
    {"window", "get_all_windows", Who::Both},
    {"window", "inner_position", Who::Both},
    {"window", "inner_size", Who::Both},
    {"window", "internal_toggle_maximize", Who::Both},
    {"window", "is_always_on_top", Who::Both},
    {"window", "is_closable", Who::Both},
    {"window", "is_decorated", Who::Both},
    {"window", "is_enabled", Who::Both},
    {"window", "is_focused", Who::Both},
    {"window", "is_fullscreen", Who::Both},
    {"window", "is_maximizable", Who::Both},
    {"window", "is_maximized", Who::Both},
    {"window", "is_minimizable", Who::Both},
    {"window", "is_minimized", Who::Both},
    {"window", "is_resizable", Who::Both},
    {"window", "is_visible", Who::Both},
    {"window", "keep_open", Who::Panels},
    {"window", "minimize", Who::Main},
    {"window", "monitor_from_point", Who::Both},
    {"window", "outer_position", Who::Both},
    {"window", "outer_size", Who::Both},
    {"window", "primary_monitor", Who::Both},
    {"window", "scale_factor", Who::Both},
    {"window", "scene_identifier", Who::Both},
    {"window", "set_focus", Who::Both},
    {"window", "start_dragging", Who::Main},
    {"window", "theme", Who::Both},
    {"window", "title", Who::Both},
    {"window", "toggle_maximize", Who::Main},
});

// The title bar's queries reach these keys through two sets of grants of the
// main window, so main holds a second grant of each.
constexpr auto kSecondMainGrants = std::to_array<std::string_view>({
    "plugin:window|is_decorated",
    "plugin:window|is_maximized",
});

// The grant names a window pattern and no webview pattern, and asks for a local origin. Without
// file_scope no scope_id is set, so the grant brings no command scope.
CommandGrant grant_for(std::string_view pattern, bool file_scope) {
  CommandGrant g;
  g.windows.emplace_back(pattern);
  g.context = Context::Local;
  if (file_scope) g.scope_id = kFileWriteScope;
  return g;
}

nlohmann::json member(const char* name, const char* value) { return nlohmann::json{{name, value}}; }

}  // namespace

CommandAuthority build_command_authority() {
  CommandAuthority a;
  for (const Row& row : kRows) {
    // For window and close the key is plugin:window|close. The command must arrive at
    // check_command_access in the same spelling, since keys are looked up whole.
    std::string key = std::string(kPluginPrefix) + std::string(row.plugin) + "|" + std::string(row.command);
    auto& grants = a.allowed[key];
    if (row.who != Who::Panels) grants.push_back(grant_for("main", row.file_scope));
    if (row.who != Who::Main) grants.push_back(grant_for("panel-*", row.file_scope));
  }
  // These keys must be spelled as the loop built them and have a row in kRows, because the lookup
  // result is used directly. Afterwards plugin:window|is_maximized has three grants, two for main
  // and one for panel-*, so a local call from main matches two.
  for (std::string_view key : kSecondMainGrants) a.allowed.find(key)->second.push_back(grant_for("main", false));

  a.command_scopes[kFileWriteScope] =
      ScopeSet{{member("path", "$DOWNLOAD/**"), member("path", "$DOCUMENT/**"), member("path", "$DESKTOP/**")}, {}};
  // Global scopes are keyed by plugin, so every granted opener command receives these URL
  // patterns, reveal_item_in_dir included.
  a.global_scopes["opener"] = ScopeSet{
      {member("url", "mailto:*"), member("url", "tel:*"), member("url", "http://*"), member("url", "https://*")}, {}};
  return a;
}

// The star is the one special character and may stand for no text at all. panel-* fits panel-12:
// six characters match, the star is noted at index 6, and mark then moves over the 1 and the 2.
// panel- fits too, while main fails at its first letter.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtrack point: linear enough for labels.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // After a mismatch the star takes one more character and matching resumes behind it. For
      // a*bc on abxbc the first b is tried, x fails, and the restart at the second b succeeds.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// For plugin:window|close this gives window. Without the prefix or the bar the result is empty.
// The view points into command, so it is valid just as long as that text is.
std::string_view plugin_of(std::string_view command) {
  if (!command.starts_with(kPluginPrefix)) return {};
  std::string_view rest = command.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {};
  return rest.substr(0, bar);
}

namespace {

// One matching window or webview pattern is enough; a grant with neither list filled matches no
// caller.
bool grant_matches(const CommandGrant& g, const Caller& caller) {
  bool who = false;
  for (const auto& p : g.windows) who = who || glob_match(p, caller.window);
  for (const auto& p : g.webviews) who = who || glob_match(p, caller.webview);
  if (!who) return false;
  // A Remote grant also serves local pages; any other context needs the local origin.
  return g.context == Context::Remote || caller.local_origin;
}

// An unknown command and one whose grants all fail to match both give an empty list;
// check_command_access tells the two apart itself.
std::vector<CommandGrant> matching(const CommandAllowList& list, std::string_view command, const Caller& caller) {
  std::vector<CommandGrant> out;
  auto it = list.find(command);
  if (it == list.end()) return out;
  for (const auto& g : it->second)
    if (grant_matches(g, caller)) out.push_back(g);
  return out;
}

void append(ScopeSet& into, const ScopeSet& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

}  // namespace

AccessDecision check_command_access(const CommandAuthority& authority, std::string_view command, const Caller& caller) {
  AccessDecision d;
  if (!command.starts_with(kPluginPrefix)) {
    d.outcome = AccessDecision::Outcome::Own;
    return d;
  }
  const std::string who = "window '" + std::string(caller.window) + "'";
  // A matching denial ends the check before the allowed grants are looked at, so it wins over
  // them.
  if (!matching(authority.denied, command, caller).empty()) {
    // The refusing paths set the text and leave outcome at its default, which refusal_for relies
    // on being Refused.
    d.refusal = "Command " + std::string(command) + " is denied to " + who;
    return d;
  }
  // Looked up apart from the grants so that the message can tell a command with no entry from one
  // this caller lacks.
  auto entry = authority.allowed.find(command);
  if (entry == authority.allowed.end()) {
    d.refusal = "Command " + std::string(command) + " is not allowed: no window may call it";
    return d;
  }
  d.grants = matching(authority.allowed, command, caller);
  if (d.grants.empty()) {
    d.refusal = caller.local_origin
                    ? "Command " + std::string(command) + " is not allowed for " + who
                    : "Command " + std::string(command) + " is not allowed for pages outside the application origin";
    return d;
  }
  d.outcome = AccessDecision::Outcome::Granted;
  for (const auto& g : d.grants) {
    if (!g.scope_id) continue;
    if (auto s = authority.command_scopes.find(*g.scope_id); s != authority.command_scopes.end()) {
      // Two grants naming one scope must not repeat its entries.
      bool seen = false;
      // Comparing addresses stops the loop at g itself, so just the grants before it count. If two
      // grants name one scope, the first adds its entries and the second finds that grant and adds
      // none.
      for (const auto& earlier : d.grants) {
        if (&earlier == &g) break;
        seen = seen || earlier.scope_id == g.scope_id;
      }
      if (!seen) append(d.scope, s->second);
    }
  }
  // Added after the command scopes, once per decision, whether or not a grant names a scope.
  if (auto global = authority.global_scopes.find(plugin_of(command)); global != authority.global_scopes.end()) {
    append(d.scope, global->second);
  }
  return d;
}

TableCounts count(const CommandAllowList& list) {
  TableCounts c;
  c.keys = list.size();
  for (const auto& [key, grants] : list) c.grants += grants.size();
  return c;
}

// Looks at window patterns alone, not at webviews or origin.
std::size_t grants_for_window(const CommandAllowList& list, std::string_view label) {
  std::size_t n = 0;
  for (const auto& [key, grants] : list)
    for (const auto& g : grants)
      for (const auto& p : g.windows)
        if (glob_match(p, label)) {
          ++n;
          // Stops after the first fitting pattern, so a grant that lists both main and * counts
          // once for main.
          break;
        }
  return n;
}

// No value means Own or Granted alike, so a caller that needs the scopes must use
// check_command_access.
std::optional<std::string> refusal_for(const CommandAuthority& authority, std::string_view command,
                                       const Caller& caller) {
  auto d = check_command_access(authority, command, caller);
  if (d.outcome == AccessDecision::Outcome::Refused) return d.refusal;
  return std::nullopt;
}

}  // namespace corvane::permissions
