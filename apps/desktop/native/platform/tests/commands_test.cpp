// The platform commands end to end through the framework's command road,
// with the grant check in front, on a display-free host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "framework/testing/calls.hpp"
#include "framework/testing/fake_host.hpp"
#include "framework/testing/temp_dir.hpp"
#include "platform/args.hpp"
#include "platform/facilities.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;
using J = nlohmann::ordered_json;
using fw::testing::FakeHost;

// The platform commands read their arguments on the one decoder and fail in its words.
TEST(PlatformArgs, FailInTheFrameworksWords) {
  // Built by hand: the decoder needs just the command name and the arguments, so no application is
  // started.
  fw::Invoke call;
  call.command = "fs_write";
  // One wrong value for each kind of failure. The braces around 1 and 300 make a JSON array, since
  // an object would need pairs that begin with a string.
  call.args = J{{"path", 7},          {"n", -2},        {"x", "1"}, {"data", {1, 300}}, {"big", {1, 2, 3}},
                {"codeBase64", "!!"}, {"none", nullptr}};
  const std::string at = "invalid args `";
  // For data, 1 is a byte and 300 is not, so the error names index 1. The big array has three
  // bytes against a limit of 2. Asking for code finds codeBase64 instead, and the error names the
  // key that was really read.
  const std::pair<std::string, std::string> cases[] = {
      {cmdargs::string(call, "gone").error(), at + "gone` for command `fs_write`: missing required key gone"},
      {cmdargs::string(call, "path").error(), at + "path` for command `fs_write`: expected a string, found an integer"},
      {cmdargs::optional_string(call, "path").error(),
       at + "path` for command `fs_write`: expected a string or null, found an integer"},
      {cmdargs::unsigned64(call, "n").error(),
       at + "n` for command `fs_write`: expected a non-negative integer, found a negative integer"},
      {cmdargs::number(call, "x").error(), at + "x` for command `fs_write`: expected a number, found a string"},
      {cmdargs::bytes(call, "data", 10).error(),
       at + "data` for command `fs_write`: expected a byte value (0 to 255) at index 1, found an integer"},
      {cmdargs::bytes(call, "big", 2).error(), at + "big` for command `fs_write`: too large"},
      {cmdargs::bytes(call, "code", 10).error(), at + "codeBase64` for command `fs_write`: expected base64 text"},
      {cmdargs::bytes(call, "gone", 10).error(), at + "gone` for command `fs_write`: missing required key gone"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  // An explicit null counts as no value for an optional string, not as a wrong type.
  EXPECT_EQ(cmdargs::optional_string(call, "none").value(), std::nullopt);
  // The limit is inclusive: three bytes pass a limit of 3, while the case above refuses them at 2.
  EXPECT_EQ(cmdargs::bytes(call, "big", 3).value(), (std::vector<std::uint8_t>{1, 2, 3}));
  // The same bytes in the other spelling: AQID is base64 for 1, 2, 3, and is found under the name
  // data plus Base64.
  call.args = J{{"dataBase64", "AQID"}};
  EXPECT_EQ(cmdargs::bytes(call, "data", 3).value(), (std::vector<std::uint8_t>{1, 2, 3}));
  // Arguments that are not an object fail as a whole, before a key is looked for, though the
  // message still names the key asked for.
  call.args = J::array();
  EXPECT_EQ(cmdargs::string(call, "path").error(),
            at + "path` for command `fs_write`: the arguments must be a JSON object, found an array");
}

// Records what would have been opened. Reveals go into the same list under a prefix, so one
// comparison can check both kinds and their order.
struct FakeLauncher : UrlLauncher {
  std::vector<std::string> opened;
  Result<void> open_url(const std::string& url) override {
    opened.push_back(url);
    return {};
  }
  Result<void> reveal(const fs::path& p) override {
    opened.push_back("reveal:" + p.string());
    return {};
  }
};

// Answers at once, inside the call, with no window shown. Tests read the last dialog passed in to
// see what the user would have been offered.
struct FakeDialogs : Dialogs {
  // Counts from zero, so 1 is the second button: Cancel in an OkCancel dialog.
  std::optional<std::size_t> choice = 1;
  MessageDialog last;
  void message(fw::Window*, const MessageDialog& d, std::function<void(std::optional<std::size_t>)> done) override {
    last = d;
    done(choice);
  }
  void open(fw::Window*, const FileDialog&, std::function<void(std::vector<std::string>)> done) override {
    done({"/picked/a.pdf"});
  }
  // How often the chooser was really asked, which shows when an answer came from elsewhere or a
  // call was refused earlier.
  int saves = 0;
  FileDialog last_save;
  void save(fw::Window*, const FileDialog& d, std::function<void(std::optional<std::string>)> done) override {
    ++saves;
    last_save = d;
    // The user cancels, so a save command that reaches the chooser answers null.
    done(std::nullopt);
  }
};

// Runs a whole application on a fake host, with the real grant table in front and a home and data
// folder inside a temporary directory.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    home = t.path() / "home";
    fs::create_directories(home / "Downloads" / "exports");
    fs::create_directories(home / ".config");
    // $HOME is written literally, as in a real user-dirs file. The unnamed stream closes at the
    // end of this statement, so the text is on disk before start runs.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    start(false);
  }

  // Builds the application; `automation` as if started with --automation.
  void start(bool automation) {
    // The old application goes first, and its host with it. From here until host is set again
    // below, that pointer must not be used.
    app.reset();
    FacilityOptions o;
    o.data_dir = t.path() / "data";
    // Supplies a key, so protected stores reach the disk instead of staying in memory; the store
    // test depends on it to find a sealed file.
    o.key_source = [] { return std::optional(store::random_key()); };
    o.launcher = launcher;
    o.dialogs = dialogs;
    std::string h = home.string();
    // A closed environment: a name other than HOME or one in extra_env reads as unset, so the
    // developer's own settings cannot change a result. Both are copied here, so a change to
    // extra_env takes effect at the next start.
    o.env = [h, extra = extra_env](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "HOME") return h;
      if (auto it = extra.find(name); it != extra.end()) return it->second;
      return std::nullopt;
    };
    Facilities f(o);
    fw::Builder b;
    b.plugin(f.opener()).plugin(f.store()).plugin(f.dialog()).plugin(f.fs());
    f.add_core_commands(b);
    fw::Context c;
    c.info = {"Corvane", "2.1.0", "com.corvane.test"};
    c.host.automation = automation;
    c.access_check =
        access_check(std::make_shared<const permissions::CommandAuthority>(permissions::build_command_authority()));
    auto h2 = std::make_unique<FakeHost>();
    // Taken before the move below, because the application then owns the host and the tests reach
    // it through this plain pointer.
    host = h2.get();
    auto built = b.build(std::move(c), std::move(h2));
    // A fatal assertion may be used only in a function that returns void, which is why start gives
    // nothing back.
    ASSERT_TRUE(built.ok()) << built.error();
    app = std::move(*built);
    fw::WindowSettings main;
    main.label = "main";
    // Commands are sent from main unless a test says otherwise, so that window has to exist first.
    ASSERT_TRUE(app->create_window(main).ok());
  }

  fw::Answer call(const std::string& cmd, J args, const std::string& label = "main") {
    return fw::testing::call_and_wait(*app, *host, cmd, std::move(args), label);
  }
  // Errors are plain strings and are returned without the quotes dump would add, so tests can
  // search them for a phrase.
  static std::string text(const fw::Answer& a) {
    return a.value().is_string() ? a.value().get<std::string>() : a.value().dump();
  }

  // Asks from main. The label varies but the page does not, so a refusal here comes down to the
  // label.
  fw::Answer popout(const std::string& label) {
    return call("plugin:webview|create_webview_window",
                {{"options", {{"label", label}, {"url", "/popout/s1/notes"}, {"width", 520}, {"height", 720}}}});
  }

  // Declared first and so destroyed last: the folder is still there while the application,
  // declared at the end, shuts down.
  testing::TempDir t;
  fs::path home;
  std::map<std::string, std::string, std::less<>> extra_env;
  std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  // Owned by app and replaced at each start.
  FakeHost* host = nullptr;
  std::unique_ptr<fw::AppHandle> app;
};

TEST_F(Commands, GrantCheckInFrontOfEveryPlatformCommand) {
  ASSERT_TRUE(popout("panel-s1-notes").ok());
  // One command can differ by window (minimize is for main, not for a pop-out), and main does not
  // hold every grant either: destroy and set_size are refused to it.
  struct C {
    const char* cmd;
    const char* label;
    bool ok;
  } cases[] = {
      {"plugin:event|emit", "panel-s1-notes", false},
      {"plugin:event|emit", "main", true},
      {"plugin:window|destroy", "main", false},
      {"plugin:window|minimize", "panel-s1-notes", false},
      {"plugin:window|minimize", "main", true},
      {"plugin:window|set_size", "main", false},
      {"plugin:window|is_maximized", "panel-s1-notes", true},
  };
  for (const auto& c : cases) {
    // The same arguments serve all rows, as the grant is decided from the command and the caller.
    // The refusal must name the command, which tells it from an argument error.
    auto a = call(c.cmd, {{"event", "t:x"}, {"payload", nullptr}}, c.label);
    EXPECT_EQ(a.ok(), c.ok) << c.cmd << " from " << c.label << ": " << text(a);
    if (!c.ok) EXPECT_NE(text(a).find(c.cmd), std::string::npos) << text(a);
  }
  // The pop-out's minimize was refused, so this state comes from main's own call.
  EXPECT_TRUE(host->fake("main")->is_minimized());
  // A window with a stranger's label gets nothing; neither does a remote page.
  fw::WindowSettings other;
  other.label = "settings";
  ASSERT_TRUE(app->create_window(other).ok());
  EXPECT_FALSE(call("plugin:window|is_visible", J::object(), "settings").ok());
  fw::testing::Captured out;
  // Same label as the local page, so the origin alone has to cause the refusal. The call is routed
  // by hand because the call helper offers no way to change that flag.
  auto remote = fw::testing::make_call("plugin:store|load", {{"path", "x.json"}}, "main", out);
  remote.local_origin = false;
  app->route(std::move(remote));
  host->drain_until([&] { return out.done(); });
  EXPECT_FALSE(out.get().ok());
}

TEST_F(Commands, MonitorQueriesAnswerPhysicalPixels) {
  // Two displays side by side, the second at twice the density and primary.
  fw::Monitor left{"Left panel", {0, 0}, {1920, 1080}, {0, 32}, {1920, 1048}, 1.0, false};
  // Given in logical units with scale 2, so the answers double: x 1920 becomes 3840 and 1280 by
  // 720 becomes 2560 by 1440. The left display has scale 1 and keeps its numbers.
  fw::Monitor right{std::nullopt, {1920, 0}, {1280, 720}, {1920, 0}, {1280, 720}, 2.0, true};
  // Without displays the list is empty and the single queries answer null; neither is an error.
  EXPECT_EQ(call("plugin:window|available_monitors", J::object()).value(), J::array());
  EXPECT_EQ(call("plugin:window|primary_monitor", J::object()).value(), J(nullptr));
  EXPECT_EQ(call("plugin:window|current_monitor", J::object()).value(), J(nullptr));

  // The list feeds the available and primary queries, while the current one comes from the window,
  // so both are set.
  host->monitor_list = {left, right};
  host->fake("main")->monitor = right;
  // Key order carries no meaning in these records.
  auto plain = [](const J& j) { return nlohmann::json::parse(j.dump()); };
  const nlohmann::json right_json = {
      {"name", nullptr},
      {"position", {{"x", 3840}, {"y", 0}}},
      {"size", {{"width", 2560}, {"height", 1440}}},
      {"workArea", {{"position", {{"x", 3840}, {"y", 0}}}, {"size", {{"width", 2560}, {"height", 1440}}}}},
      {"scaleFactor", 2.0}};
  auto all = call("plugin:window|available_monitors", J::object());
  ASSERT_TRUE(all.ok()) << text(all);
  ASSERT_EQ(all.value().size(), 2u);
  EXPECT_EQ(all.value()[0]["name"], "Left panel");
  EXPECT_EQ(all.value()[0]["workArea"]["position"], (J{{"x", 0}, {"y", 32}}));
  EXPECT_EQ(plain(all.value()[1]), right_json);
  EXPECT_EQ(plain(call("plugin:window|primary_monitor", J::object()).value()), right_json);
  EXPECT_EQ(plain(call("plugin:window|current_monitor", J::object()).value()), right_json);

  // Without a primary display the first one stands in; a pop-out asks too.
  host->monitor_list[1].primary = false;
  // The list order is unchanged, so the first entry is the left display.
  EXPECT_EQ(call("plugin:window|primary_monitor", J::object()).value()["name"], "Left panel");
  ASSERT_TRUE(popout("panel-s1-notes").ok());
  EXPECT_TRUE(call("plugin:window|available_monitors", J::object(), "panel-s1-notes").ok());
}

TEST_F(Commands, PopOutsAreCreatedOnlyAsAppPagesUnderTheirOwnLabel) {
  ASSERT_TRUE(popout("panel-s1-notes").ok());
  auto* w = host->fake("panel-s1-notes");
  ASSERT_NE(w, nullptr);
  // The page asked for a bare path; it is resolved against the application's own origin.
  EXPECT_EQ(w->page_url(), "cvapp://localhost/popout/s1/notes");
  EXPECT_EQ(w->settings().width, 520);
  EXPECT_TRUE(w->settings().decorations);
  EXPECT_FALSE(popout("panel-s1-notes").ok());  // exists
  // Beyond the duplicate above, main is taken and is no pop-out label, settings lacks the panel-
  // prefix, and the last label contains a space.
  EXPECT_FALSE(popout("main").ok());
  EXPECT_FALSE(popout("settings").ok());
  EXPECT_FALSE(popout("panel-a b").ok());
  for (const char* url : {"https://evil.example/", "file:///etc/passwd", "//evil.example/x", "javascript:alert(1)",
                          "cvapp://localhostevil/x"}) {
    auto a = call("plugin:webview|create_webview_window", {{"options", {{"label", "panel-x-y"}, {"url", url}}}});
    EXPECT_FALSE(a.ok()) << url;
  }
  // A refused request leaves no window behind.
  EXPECT_EQ(host->fake("panel-x-y"), nullptr);
  // A pop-out may destroy itself only.
  EXPECT_FALSE(call("plugin:window|destroy", {{"label", "main"}}, "panel-s1-notes").ok());
  // Without a label the command applies to the caller. Destroy is granted to pop-outs, though the
  // grant test shows it refused to main.
  EXPECT_TRUE(call("plugin:window|destroy", J::object(), "panel-s1-notes").ok());
  auto all = call("plugin:window|get_all_windows", J::object());
  EXPECT_EQ(all.value(), nlohmann::json::array({"main"}));
}

// What a pop-out may aim at `main` or at another pop-out: it looks at any
// window, brings `main` forward, and changes nothing but itself.
TEST_F(Commands, OnlyMainActsOnOtherWindows) {
  ASSERT_TRUE(popout("panel-s1-notes").ok());
  ASSERT_TRUE(popout("panel-s1-video").ok());
  // Two separate refusals. The grant one means the window may not use the command on any target;
  // the other means it may, but not on this window. Matching the phrase shows which check
  // answered.
  constexpr const char* itself = "may act only on itself";
  constexpr const char* grant = "is not allowed for window";
  // The rows run in order against the same windows, so the successful close comes last: earlier
  // rows still need panel-s1-video as a target.
  struct C {
    const char* cmd;
    const char* caller;
    const char* target;
    const char* refusal;  // null: allowed
  } cases[] = {
      {"plugin:window|close", "panel-s1-notes", "main", itself},
      {"plugin:window|close", "panel-s1-notes", "panel-s1-video", itself},
      {"plugin:window|destroy", "panel-s1-notes", "main", itself},
      {"plugin:window|destroy", "panel-s1-notes", "panel-s1-video", itself},
      {"plugin:window|set_focus", "panel-s1-notes", "main", nullptr},
      {"plugin:window|set_focus", "panel-s1-notes", "panel-s1-video", itself},
      {"plugin:window|set_focus", "panel-s1-notes", "panel-s1-notes", nullptr},
      {"plugin:window|internal_toggle_maximize", "panel-s1-notes", "main", itself},
      {"plugin:window|internal_toggle_maximize", "panel-s1-notes", "panel-s1-video", itself},
      {"plugin:webview|set_webview_zoom", "panel-s1-notes", "main", itself},
      {"plugin:webview|set_webview_zoom", "panel-s1-notes", "panel-s1-video", itself},
      {"plugin:window|minimize", "panel-s1-notes", "main", grant},
      {"plugin:window|toggle_maximize", "panel-s1-notes", "panel-s1-video", grant},
      {"plugin:window|start_dragging", "panel-s1-notes", "main", grant},
      {"plugin:window|is_maximized", "panel-s1-notes", "main", nullptr},
      {"plugin:window|is_focused", "panel-s1-notes", "panel-s1-video", nullptr},
      {"plugin:window|inner_size", "panel-s1-notes", "main", nullptr},
      {"plugin:window|title", "panel-s1-notes", "panel-s1-video", nullptr},
      {"plugin:window|set_focus", "main", "panel-s1-notes", nullptr},
      {"plugin:webview|set_webview_zoom", "main", "panel-s1-video", nullptr},
      {"plugin:window|close", "main", "panel-s1-video", nullptr},
  };
  for (const auto& c : cases) {
    // The value matters to the zoom command alone and is sent with the rest too.
    auto a = call(c.cmd, {{"label", c.target}, {"value", 1.5}}, c.caller);
    EXPECT_EQ(a.ok(), c.refusal == nullptr) << c.cmd << " from " << c.caller << " on " << c.target << ": " << text(a);
    if (c.refusal) EXPECT_NE(text(a).find(c.refusal), std::string::npos) << c.cmd << ": " << text(a);
  }
  ASSERT_NE(host->fake("main"), nullptr);  // still there; only brought forward
  // Of the rows aimed at main, a single focus request is allowed. Its zoom stays at 1.0 because
  // the 1.5 from the pop-out was refused.
  EXPECT_EQ(host->fake("main")->focus_requests, 1);
  EXPECT_TRUE(host->fake("main")->is_focused());
  EXPECT_DOUBLE_EQ(host->fake("main")->zoom, 1.0);
  EXPECT_FALSE(host->fake("main")->is_maximized());
  EXPECT_FALSE(host->fake("main")->is_minimized());
  EXPECT_EQ(host->fake("panel-s1-video"), nullptr);            // main closed it
  EXPECT_EQ(host->fake("panel-s1-notes")->focus_requests, 2);  // its own and main's
  EXPECT_DOUBLE_EQ(host->fake("panel-s1-notes")->zoom, 1.0);
}

// These links arrive as a host event rather than a command, yet the same grants decide: main may
// open web and mail links, a pop-out neither web nor tel.
TEST_F(Commands, FollowedOutsideLinksOpenOnlyWhereTheGrantsAllow) {
  ASSERT_TRUE(popout("panel-s1-notes").ok());
  fw::WindowSettings other;
  other.label = "settings";
  // A window that exists but has no grants; the label gone below stands for one that does not
  // exist at all.
  ASSERT_TRUE(app->create_window(other).ok());
  struct C {
    const char* label;
    const char* uri;
    bool opened;
  } cases[] = {
      {"main", "https://corvane.example/help", true},  {"main", "MAILTO:help@corvane.example", true},
      {"main", "file:///etc/passwd", false},           {"panel-s1-notes", "https://corvane.example/help", false},
      {"panel-s1-notes", "tel:+4412345", false},       {"settings", "https://corvane.example/help", false},
      {"gone", "https://corvane.example/help", false},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so the count is 1 or 0 whatever the rows before it opened.
    launcher->opened.clear();
    host->events().external_link(c.label, c.uri);
    EXPECT_EQ(launcher->opened.size(), c.opened ? 1u : 0u) << c.label << " " << c.uri;
  }
  // The table counts openings; this checks the text handed over, where the scheme has become lower
  // case.
  launcher->opened.clear();
  host->events().external_link("main", "MAILTO:help@corvane.example");
  EXPECT_EQ(launcher->opened, std::vector<std::string>{"mailto:help@corvane.example"});
}

// No label is sent, so each command falls back to the calling window.
TEST_F(Commands, WindowAndZoomCommandsActOnTheCaller) {
  EXPECT_EQ(call("plugin:window|is_maximized", J::object()).value(), false);
  EXPECT_TRUE(call("plugin:window|toggle_maximize", J::object()).ok());
  EXPECT_EQ(call("plugin:window|is_maximized", J::object()).value(), true);
  EXPECT_TRUE(call("plugin:window|toggle_maximize", J::object()).ok());
  EXPECT_EQ(call("plugin:window|is_maximized", J::object()).value(), false);
  EXPECT_EQ(call("plugin:window|is_decorated", J::object()).value(), true);
  EXPECT_TRUE(call("plugin:webview|set_webview_zoom", {{"value", 1.25}}).ok());
  EXPECT_DOUBLE_EQ(host->fake("main")->zoom, 1.25);
  // Zero, a string, a negative number and a missing value: the zoom must be a number above zero.
  for (J bad : {J{{"value", 0}}, J{{"value", "2"}}, J{{"value", -1}}, J::object()})
    EXPECT_FALSE(call("plugin:webview|set_webview_zoom", bad).ok()) << bad;
  EXPECT_EQ(call("plugin:window|inner_size", J::object()).value(), nlohmann::json({{"width", 800}, {"height", 600}}));
  // An unknown label is an error and does not fall back to the caller.
  EXPECT_FALSE(call("plugin:window|close", {{"label", "nobody"}}).ok());
}

TEST_F(Commands, StoreKeepsOneHandlePerFileAndSavesAtExit) {
  auto rid = call("plugin:store|load", {{"path", "auth.json"}, {"autoSave", true}});
  ASSERT_TRUE(rid.ok()) << text(rid);
  ASSERT_TRUE(popout("panel-s1-notes").ok());
  // Another window, and no autoSave this time: the id is still the first one, since a file is
  // opened once and later options are ignored.
  auto again = call("plugin:store|load", {{"path", "auth.json"}}, "panel-s1-notes");
  EXPECT_EQ(again.value(), rid.value());
  auto id = rid.value();
  EXPECT_TRUE(call("plugin:store|set", {{"rid", id}, {"key", "refreshToken"}, {"value", "r-secret"}}).ok());
  // The pair is value and presence; the missing key below gives null with false.
  EXPECT_EQ(call("plugin:store|get", {{"rid", id}, {"key", "refreshToken"}}).value(),
            nlohmann::json::array({"r-secret", true}));
  EXPECT_EQ(call("plugin:store|get", {{"rid", id}, {"key", "nope"}}).value(), nlohmann::json::array({nullptr, false}));
  EXPECT_EQ(call("plugin:store|delete", {{"rid", id}, {"key", "nope"}}).value(), false);
  EXPECT_EQ(call("plugin:store|keys", {{"rid", id}}).value(), nlohmann::json::array({"refreshToken"}));
  EXPECT_EQ(call("plugin:store|get_store", {{"path", "auth.json"}}).value(), id);
  // Asking for a store that was not loaded answers null and does not create it.
  EXPECT_EQ(call("plugin:store|get_store", {{"path", "other.json"}}).value(), nullptr);
  // Three refusals: an id not handed out, a name that leaves the data folder, and an autoSave that
  // is neither a boolean nor a number.
  EXPECT_FALSE(call("plugin:store|get", {{"rid", 999}, {"key", "k"}}).ok());
  EXPECT_FALSE(call("plugin:store|load", {{"path", "../auth.json"}}).ok());
  EXPECT_FALSE(call("plugin:store|load", {{"path", "a.json"}, {"autoSave", "soon"}}).ok());
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", id}}).ok());  // a store stays open for the run
  // The same id still works after the close, because store handles stay in the table.
  EXPECT_TRUE(call("plugin:store|length", {{"rid", id}}).ok());

  app->exit(0);  // not running: hand the exit events over directly
  for (auto& p : {"store"}) {
    auto* plugin = app->plugin(p);
    ASSERT_NE(plugin, nullptr);
    // Saving happens inside this call, so the file can be read right after it.
    plugin->on_run_event(*app, fw::RunEvent{fw::RunEvent::Kind::Exit, 0, {}, {}});
  }
  std::ifstream in(t.path() / "data" / "auth.json");
  std::string onDisk((std::istreambuf_iterator<char>(in)), {});
  // auth.json is protected without start naming it. The file must hold the sealed form with its
  // prefix, and the plain value must not appear in it.
  EXPECT_NE(onDisk.find("cvp1:"), std::string::npos);
  EXPECT_EQ(onDisk.find("r-secret"), std::string::npos);
}

TEST_F(Commands, FileWritesStayInTheUserFolders) {
  fs::path inside = home / "Downloads" / "exports" / "notes.txt";
  // 104 and 105 are the characters h and i. The target lies one folder below Downloads, so
  // subfolders count as inside.
  auto ok = call("plugin:fs|write_file", {{"path", inside.string()}, {"data", {104, 105}}});
  ASSERT_TRUE(ok.ok()) << text(ok);
  std::ifstream in(inside);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "hi");
  // The same file again, now as base64 text, shows that an existing file may be replaced.
  auto b64 = call("plugin:fs|write_file", {{"path", inside.string()}, {"dataBase64", "aGVsbG8="}});
  EXPECT_TRUE(b64.ok()) << text(b64);
  // The home folder itself is not an allowed place. The second path starts in Downloads but its ..
  // leads back to the home, so the resolved path has to be judged.
  for (fs::path bad : {home / "notes.txt", home / "Downloads" / ".." / "x.txt", fs::path("/etc/corvane-test")}) {
    auto a = call("plugin:fs|write_file", {{"path", bad.string()}, {"data", {1}}});
    EXPECT_FALSE(a.ok()) << bad;
    EXPECT_FALSE(fs::exists(bad)) << bad;
  }
  EXPECT_FALSE(call("plugin:fs|write_file", {{"path", inside.string()}, {"data", {256}}}).ok());
  // The path and data are fine for main; the calling label is what gets refused.
  EXPECT_FALSE(call("plugin:fs|write_file", {{"path", inside.string()}, {"data", {1}}}, "panel-s1-notes").ok());

  // Streamed: nothing appears until the handle is closed.
  fs::path streamed = home / "Downloads" / "big.bin";
  auto rid = call("plugin:fs|open", {{"path", streamed.string()}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(rid.ok()) << text(rid);
  // Answers the number of bytes taken.
  EXPECT_EQ(call("plugin:fs|write", {{"rid", rid.value()}, {"data", {1, 2, 3}}}).value(), 3);
  EXPECT_FALSE(fs::exists(streamed));
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", rid.value()}}).ok());
  EXPECT_EQ(fs::file_size(streamed), 3u);
  // A file handle leaves the table when closed, unlike a store, so closing it twice is an error.
  EXPECT_FALSE(call("plugin:resources|close", {{"rid", rid.value()}}).ok());
}

TEST_F(Commands, OpenerAndDialogs) {
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "mailto:help@corvane.example"}}).ok());
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://corvane.example/terms"}}).ok());
  // Local files, a bare program path, a network share and script are refused; web and mail
  // addresses above pass.
  for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "smb://x/y", "javascript:alert(1)"})
    EXPECT_FALSE(call("plugin:opener|open_url", {{"url", url}}).ok()) << url;
  // The address is allowed, but naming the program to open it with is not.
  EXPECT_FALSE(call("plugin:opener|open_url", {{"url", "https://a.example/"}, {"with", "xterm"}}).ok());
  // The exact list shows that none of the refused addresses reached the launcher.
  EXPECT_EQ(launcher->opened,
            (std::vector<std::string>{"mailto:help@corvane.example", "https://corvane.example/terms"}));
  EXPECT_TRUE(call("plugin:opener|reveal_item_in_dir", {{"path", home.string()}}).ok());
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"path", "relative"}}).ok());

  auto answer = call("plugin:dialog|message", {{"message", "Delete?"}, {"kind", "warning"}, {"buttons", "OkCancel"}});
  // The fake picks index 1, and the command turns that into the button's text.
  EXPECT_EQ(answer.value(), "Cancel");
  EXPECT_EQ(dialogs->last.kind, "warning");
  EXPECT_FALSE(call("plugin:dialog|message", {{"message", 3}}).ok());
  // With multiple set the answer is an array even for one file.
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"multiple", true}}}}).value(),
            nlohmann::json::array({"/picked/a.pdf"}));
  EXPECT_EQ(call("plugin:dialog|save", J::object()).value(), nullptr);
}

TEST_F(Commands, TheSaveDialogOpensWhereSavingWorksAndRefusesOtherPlaces) {
  // A home that never ran xdg-user-dirs: the default folders still count.
  fs::remove(home / ".config" / "user-dirs.dirs");
  // SetUp makes Downloads only, and this test needs a second allowed folder.
  fs::create_directories(home / "Documents");
  // The application from SetUp was started with the folder file in place; a new one has to find
  // the home without it.
  start(false);
  const fs::path dl = home / "Downloads";
  struct C {
    J default_path;
    fs::path opens;
  } cases[] = {
      {"notes.docx", dl / "notes.docx"},  // a bare name: not the working folder
      {"/etc/passwd", dl / "passwd"},     // a folder outside: its name in Downloads
      {(home / "Documents" / "a.pdf").string(), home / "Documents" / "a.pdf"},  // inside: kept
      {(dl / ".." / "a.pdf").string(), dl / "a.pdf"},                           // the home itself is outside
      {nullptr, dl},
  };
  for (const auto& c : cases) {
    J options = {{"options", J::object()}};
    // The null row leaves the key out altogether, as a page without a suggestion would; the dialog
    // then opens in Downloads.
    if (!c.default_path.is_null()) options["options"]["defaultPath"] = c.default_path;
    // Null because the fake cancels. What the row tests is the path the dialog was given.
    EXPECT_EQ(call("plugin:dialog|save", options).value(), nullptr);
    EXPECT_EQ(fs::path(dialogs->last_save.default_path), c.opens) << c.default_path;
  }
  call("plugin:dialog|save", {{"options", {{"defaultPath", "Physics notes.pdf"}}}});
  // The suggested file name serves as the title when the page sends none; a title of its own wins,
  // as the next call shows.
  EXPECT_EQ(dialogs->last_save.title, "Physics notes.pdf");
  call("plugin:dialog|save", {{"options", {{"defaultPath", "x.pdf"}, {"title", "Export"}}}});
  EXPECT_EQ(dialogs->last_save.title, "Export");
  // A pick the write would refuse is answered in the dialog, naming the folders.
  auto& refuse = dialogs->last_save.refuse;
  // A reference into last_save, so another save call here would replace the function under it.
  ASSERT_TRUE(refuse);
  // No value means the pick is accepted; otherwise the text is the reason to show the user.
  EXPECT_EQ(refuse((dl / "x.pdf").string()), std::nullopt);
  EXPECT_EQ(refuse((home / "Documents" / "x.pdf").string()), std::nullopt);
  for (const fs::path& bad : {home / "x.pdf", fs::path("/tmp/x.pdf"), home / ".bashrc"}) {
    auto why = refuse(bad.string());
    ASSERT_TRUE(why) << bad;
    EXPECT_NE(why->find(dl.string()), std::string::npos) << *why;
  }
  // And the write of what the dialog lets through goes through.
  EXPECT_TRUE(call("plugin:fs|write_file", {{"path", (dl / "x.pdf").string()}, {"dataBase64", "eA=="}}).ok());
}

TEST_F(Commands, WritesGiveNoExecuteBits) {
  // The mask belongs to the whole process, so it is set to a known value for the check and put
  // back at the end.
  const mode_t old_umask = ::umask(022);
  const fs::path target = home / "Downloads" / "tool";
  ASSERT_TRUE(
      call("plugin:fs|write_file", {{"path", target.string()}, {"dataBase64", "eA=="}, {"options", {{"mode", 0777u}}}})
          .ok());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // Mode 0777 was asked for. Mask 022 alone would leave 0755; 0644 shows that the execute bits
  // were dropped as well. The 0777 here strips the file type from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ::umask(old_umask);
}

TEST_F(Commands, ScriptedSaveAnswerNeedsAutomation) {
  const std::string picked = (home / "Documents" / "notes.docx").string();
  // Must be set before start, which copies the variables.
  extra_env[kScriptedSavePathVar] = picked;
  const J options = {{"options", {{"defaultPath", "notes.docx"}}}};
  // Without --automation the variable changes nothing: the chooser answers.
  start(false);
  EXPECT_EQ(call("plugin:dialog|save", options).value(), nullptr);
  EXPECT_EQ(dialogs->saves, 1);
  start(true);
  EXPECT_EQ(call("plugin:dialog|save", options).value(), picked);
  // Still 1: the path came from the variable and the chooser was not asked. The counter carries
  // over because each start reuses the same dialogs object.
  EXPECT_EQ(dialogs->saves, 1);
  // Bad options are still refused, and an empty variable leaves the chooser.
  EXPECT_FALSE(call("plugin:dialog|save", {{"options", {{"title", 3}}}}).ok());
  extra_env[kScriptedSavePathVar] = "";
  start(true);
  EXPECT_EQ(call("plugin:dialog|save", options).value(), nullptr);
  // Exactly one more than before, so the call with the bad title was refused before it reached the
  // chooser.
  EXPECT_EQ(dialogs->saves, 2);
  // The rule by itself: with the same variable set, the automation flag alone decides whether
  // there is an answer.
  EXPECT_FALSE(scripted_save_path(false, [&](const char*) { return std::optional(picked); }));
  EXPECT_EQ(scripted_save_path(true, [&](const char*) { return std::optional(picked); }), picked);
}

}  // namespace
}  // namespace corvane::platform
