/*
 * Checks the command table and the decision made from it. One shared table is built on first use;
 * the CommandTable tests walk its keys, grants and scopes directly, while the Access tests send
 * single calls through check_command_access and judge the outcome, the refusal text, the grants
 * and the merged scope. The test that adds a denial builds a table of its own, so the shared one
 * stays as built and the order of the tests does not matter. A change to the grants means changing
 * the counts here too.
 */
#include "permissions/permissions.hpp"

#include <gtest/gtest.h>

namespace corvane::permissions {
namespace {

// A function-local static is built on the first call and shared from then on; handing it out as
// const keeps one test from changing what the next one reads.
const CommandAuthority& table() {
  static const CommandAuthority a = build_command_authority();
  return a;
}

TEST(CommandTable, CountsOfKeysAndGrants) {
  auto c = count(table().allowed);
  EXPECT_EQ(c.keys, 124u);
  EXPECT_EQ(c.grants, 233u);
  // 124 + 109 = 233, so with the two patterns checked below no grant is left over or counted
  // twice. That main's 124 equals the number of keys does not mean one grant per key: main has
  // none for destroy and keep_open but holds two for is_maximized.
  EXPECT_EQ(grants_for_window(table().allowed, "main"), 124u);
  EXPECT_EQ(grants_for_window(table().allowed, "panel-s1-notes"), 109u);
  EXPECT_EQ(grants_for_window(table().allowed, "settings"), 0u);
  EXPECT_TRUE(table().denied.empty());
}

TEST(CommandTable, EveryGrantHasOnePatternLocalContextAndOnlyFileKeysAScope) {
  for (const auto& [key, grants] : table().allowed) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    ASSERT_FALSE(plugin_of(key).empty()) << key;
    for (const auto& g : grants) {
      ASSERT_EQ(g.windows.size(), 1u) << key;
      EXPECT_TRUE(g.windows[0] == "main" || g.windows[0] == "panel-*") << key;
      EXPECT_TRUE(g.webviews.empty()) << key;
      EXPECT_EQ(g.context, Context::Local) << key;
      // The scope must be present for these three keys and absent for the others, so a file
      // command that loses its scope fails here just as a scope on an unrelated key does.
      bool file_key = key == "plugin:fs|open" || key == "plugin:fs|write" || key == "plugin:fs|write_file";
      EXPECT_EQ(g.scope_id.has_value(), file_key) << key;
      if (g.scope_id) {
        EXPECT_EQ(*g.scope_id, kFileWriteScope);
      }
    }
  }
}

// at() throws when the scope id or the plugin name is missing, which fails the test. Sizes are
// asserted before elements are read by index, and entries are compared by position, so reordering
// the table breaks this test as well.
TEST(CommandTable, Scopes) {
  const auto& files = table().command_scopes.at(kFileWriteScope);
  ASSERT_EQ(files.allow.size(), 3u);
  EXPECT_EQ(files.allow[0], nlohmann::json({{"path", "$DOWNLOAD/**"}}));
  EXPECT_EQ(files.allow[1], nlohmann::json({{"path", "$DOCUMENT/**"}}));
  EXPECT_EQ(files.allow[2], nlohmann::json({{"path", "$DESKTOP/**"}}));
  EXPECT_TRUE(files.deny.empty());
  const auto& opener = table().global_scopes.at("opener");
  ASSERT_EQ(opener.allow.size(), 4u);
  EXPECT_EQ(opener.allow[0], nlohmann::json({{"url", "mailto:*"}}));
  EXPECT_EQ(opener.allow[3], nlohmann::json({{"url", "https://*"}}));
  EXPECT_EQ(table().global_scopes.size(), 1u);
}

struct AccessCase {
  const char* command;
  const char* window;
  bool local;
  AccessDecision::Outcome expected;
};

// The rows run under the suite name EdgeCases/Access, so the plain TEST(Access, ...) cases further
// down form a suite of their own and take no parameter.
class Access : public ::testing::TestWithParam<AccessCase> {};

using O = AccessDecision::Outcome;

// Besides the outcome, the answer has to be usable: a refusal must contain the command key as it
// was sent, and a granted call must carry at least one grant. An Own outcome is held to neither.
TEST_P(Access, Decides) {
  const auto& c = GetParam();
  auto d = check_command_access(table(), c.command, Caller{c.window, c.window, c.local});
  EXPECT_EQ(d.outcome, c.expected) << c.command << " from " << c.window;
  if (d.outcome == O::Refused) {
    EXPECT_NE(d.refusal.find(c.command), std::string::npos) << d.refusal;
  }
  if (d.outcome == O::Granted) {
    EXPECT_FALSE(d.grants.empty());
  }
}

// Some rows differ by one character. "panel-" is granted because '*' also matches nothing, while
// "xpanel-1" fails since the pattern must match from the first character. "plugin:Event|emit" has
// the prefix but no entry, so it is refused; "Plugin:event|emit" lacks the exact prefix, so it
// counts as Own. The "stranger" row shows that Own holds whatever the label and origin are.
INSTANTIATE_TEST_SUITE_P(EdgeCases, Access,
                         ::testing::Values(
                             // Only main sends events; pop-outs listen.
                             AccessCase{"plugin:event|emit", "panel-abc-transcript", true, O::Refused},
                             AccessCase{"plugin:event|emit", "main", true, O::Granted},
                             AccessCase{"plugin:event|emit_to", "panel-abc-transcript", true, O::Refused},
                             AccessCase{"plugin:event|listen", "panel-abc-transcript", true, O::Granted},
                             AccessCase{"plugin:event|unlisten", "main", true, O::Granted},
                             // destroy and keep_open for pop-outs only, close for both.
                             AccessCase{"plugin:window|destroy", "panel-abc-notes", true, O::Granted},
                             AccessCase{"plugin:window|destroy", "main", true, O::Refused},
                             AccessCase{"plugin:window|keep_open", "panel-abc-notes", true, O::Granted},
                             AccessCase{"plugin:window|keep_open", "main", true, O::Refused},
                             AccessCase{"plugin:window|close", "main", true, O::Granted},
                             AccessCase{"plugin:window|close", "panel-abc-notes", true, O::Granted},
                             AccessCase{"plugin:window|set_focus", "panel-abc-notes", true, O::Granted},
                             // The title bar's controls are main's.
                             AccessCase{"plugin:window|minimize", "main", true, O::Granted},
                             AccessCase{"plugin:window|toggle_maximize", "main", true, O::Granted},
                             AccessCase{"plugin:window|start_dragging", "main", true, O::Granted},
                             AccessCase{"plugin:window|minimize", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:window|toggle_maximize", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:window|start_dragging", "panel-abc-notes", true, O::Refused},
                             // What pop-outs never get.
                             AccessCase{"plugin:webview|create_webview_window", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:webview|create_webview_window", "main", true, O::Granted},
                             AccessCase{"plugin:deep-link|get_current", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:dialog|message", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:dialog|save", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:fs|write_file", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:opener|open_url", "panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:opener|reveal_item_in_dir", "panel-abc-notes", true, O::Refused},
                             // Both kinds set their zoom and use the store.
                             AccessCase{"plugin:webview|set_webview_zoom", "panel-abc-notes", true, O::Granted},
                             AccessCase{"plugin:store|set", "panel-abc-notes", true, O::Granted},
                             AccessCase{"plugin:store|load", "main", true, O::Granted},
                             // Other labels get nothing; the pattern is case-sensitive.
                             AccessCase{"plugin:store|get", "settings", true, O::Refused},
                             AccessCase{"plugin:window|close", "Main", true, O::Refused},
                             AccessCase{"plugin:window|close", "Panel-abc-notes", true, O::Refused},
                             AccessCase{"plugin:window|close", "panel-", true, O::Granted},
                             AccessCase{"plugin:window|close", "xpanel-1", true, O::Refused},
                             AccessCase{"plugin:window|close", "", true, O::Refused},
                             // No entry: refused for everyone.
                             AccessCase{"plugin:window|set_size", "main", true, O::Refused},
                             AccessCase{"plugin:window|create", "main", true, O::Refused},
                             AccessCase{"plugin:window|set_title", "main", true, O::Refused},
                             AccessCase{"plugin:window|set_position", "panel-a-b", true, O::Refused},
                             AccessCase{"plugin:updater|check", "main", true, O::Refused},
                             AccessCase{"plugin:log|log", "main", true, O::Refused},
                             AccessCase{"plugin:", "main", true, O::Refused},
                             AccessCase{"plugin:event|emit ", "main", true, O::Refused},
                             AccessCase{"plugin:Event|emit", "main", true, O::Refused},
                             // A page of another origin gets no platform command at all.
                             AccessCase{"plugin:event|listen", "main", false, O::Refused},
                             AccessCase{"plugin:store|get", "panel-a-b", false, O::Refused},
                             // Own commands never pass this table, whoever calls.
                             AccessCase{"popout_emit", "panel-abc-notes", true, O::Own},
                             AccessCase{"set_recording_active", "stranger", false, O::Own},
                             AccessCase{"Plugin:event|emit", "main", true, O::Own}));

// The 3 entries come from the scope id on the file grant. The grant of open_url has no id, so its
// 4 come from the opener plugin's global scope alone. The window plugin has neither, which leaves
// the merged scope empty.
TEST(Access, FileKeysCarryTheWriteScopeAndOpenerItsGlobalScope) {
  auto write = check_command_access(table(), "plugin:fs|write_file", Caller{"main", "main", true});
  ASSERT_TRUE(write.granted());
  EXPECT_EQ(write.scope.allow.size(), 3u);
  auto open = check_command_access(table(), "plugin:opener|open_url", Caller{"main", "main", true});
  ASSERT_TRUE(open.granted());
  EXPECT_EQ(open.scope.allow.size(), 4u);
  auto plain = check_command_access(table(), "plugin:window|close", Caller{"main", "main", true});
  EXPECT_TRUE(plain.scope.allow.empty());
}

// All matching grants are returned, not just the first, so a key granted twice to main yields two.
TEST(Access, MainHoldsTwoGrantsOfTheTitleBarQueries) {
  auto d = check_command_access(table(), "plugin:window|is_maximized", Caller{"main", "main", true});
  EXPECT_EQ(d.grants.size(), 2u);
  d = check_command_access(table(), "plugin:window|is_decorated", Caller{"panel-x", "panel-x", true});
  EXPECT_EQ(d.grants.size(), 1u);
}

// Builds its own table because it adds a denial. The denial names main only: main is refused
// although its grant is still in `allowed`, and panel-1 keeps the same command.
TEST(Access, DeniedMapWinsOverGrants) {
  CommandAuthority a = build_command_authority();
  CommandGrant g;
  g.windows = {"main"};
  a.denied["plugin:store|get"].push_back(g);
  auto d = check_command_access(a, "plugin:store|get", Caller{"main", "main", true});
  EXPECT_EQ(d.outcome, O::Refused);
  EXPECT_NE(d.refusal.find("plugin:store|get"), std::string::npos);
  EXPECT_TRUE(check_command_access(a, "plugin:store|get", Caller{"panel-1", "panel-1", true}).granted());
}

// The whole text must match, so "main" does not fit "main2". In "aXbYbZc" the second star can take
// "YbZ" before the final c, while "aXbYbZ" fails for want of that c.
TEST(Glob, Patterns) {
  struct C {
    const char* p;
    const char* t;
    bool m;
  } cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"panel-*", "panel-", true},
      {"panel-*", "panel-a-b", true},
      {"panel-*", "panel", false},
      {"*", "", true},
      {"mailto:*", "mailto:a@b.c", true},
      {"http://*", "https://x", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**", "x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.p, c.t), c.m) << c.p << " ~ " << c.t;
}

}  // namespace
}  // namespace corvane::permissions
