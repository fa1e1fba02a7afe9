#pragma once
// Which platform commands ("plugin:<plugin>|<command>") each window may call,
// with the scopes that confine file writing and the addresses the opener may
// open. Built once at start and read-only afterwards, so checks from any
// thread read it without locking.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::permissions {

// Where a grant applies: Local means only pages served by the application's
// own protocol. No grant here is for remote pages.
enum class Context { Local, Remote };

struct CommandGrant {
  std::vector<std::string> windows;   // label patterns; '*' matches any run
  std::vector<std::string> webviews;  // web-view label patterns
  Context context = Context::Local;
  std::optional<std::uint32_t> scope_id;
  bool operator==(const CommandGrant&) const = default;
};

// Command key -> grants, ordered by key.
using CommandAllowList = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// Each scope value is an object with one text member ("path" or "url").
struct ScopeSet {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct CommandAuthority {
  CommandAllowList allowed;
  CommandAllowList denied;  // empty: nothing is refused explicitly
  std::map<std::uint32_t, ScopeSet> command_scopes;
  std::map<std::string, ScopeSet, std::less<>> global_scopes;  // by plugin name
};

inline constexpr std::uint32_t kFileWriteScope = 1;
inline constexpr std::string_view kPluginPrefix = "plugin:";

// The table of this program.
CommandAuthority build_command_authority();

// Who makes a call: the labels come from the web view that delivered it.
struct Caller {
  std::string_view window;
  std::string_view webview;
  bool local_origin = false;
};

struct AccessDecision {
  enum class Outcome {
    Own,      // not a platform command: the dispatcher and its guard decide
    Granted,  // run it with these grants and the scope they name
    Refused,  // do not run it; answer `refusal`
  };
  Outcome outcome = Outcome::Refused;
  std::vector<CommandGrant> grants;
  // The command scopes named by the grants merged with the plugin's global
  // scope; empty for commands without a scope.
  ScopeSet scope;
  std::string refusal;

  bool granted() const { return outcome == Outcome::Granted; }
};

AccessDecision check_command_access(const CommandAuthority& authority, std::string_view command, const Caller& caller);

// The framework's permission check: nothing when the call may run, else
// the refusal to answer.
std::optional<std::string> refusal_for(const CommandAuthority& authority, std::string_view command,
                                       const Caller& caller);

// "plugin:fs|write_file" -> "fs"; empty for a key without the prefix or '|'.
std::string_view plugin_of(std::string_view command);

// Glob with '*' as the only special character (any run, empty included).
bool glob_match(std::string_view pattern, std::string_view text);

// Counts of the table, for checks and diagnostics.
struct TableCounts {
  std::size_t keys = 0;
  std::size_t grants = 0;
};
TableCounts count(const CommandAllowList& list);
// Grants whose window patterns match this label.
std::size_t grants_for_window(const CommandAllowList& list, std::string_view label);

}  // namespace corvane::permissions
