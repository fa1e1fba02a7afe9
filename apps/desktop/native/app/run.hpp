#pragma once
// Start-up, run loop and exit.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "config/app_context.hpp"
#include "framework/app.hpp"

namespace corvane {

// Which program this is. The test build (its own entry, test_main.cpp) is the
// program users run plus the hooks the real-window checks drive it by:
// WebKit automation under --automation and, with it, the scripted save
// dialog and the answers to native dialogs. The program users run has none.
enum class Build { Shipped, Test };

// The program: builds the application, runs it, ends the process with its
// exit code. A second copy ends with 0 before any window exists; a failed
// start ends with 101.
// A start without a usable XDG_DATA_HOME or HOME ends with 101 and this text.
[[noreturn]] void run(int argc, char** argv, Build build = Build::Shipped);
inline constexpr std::string_view kNoDataDirText =
    "cannot start: neither XDG_DATA_HOME nor HOME names an absolute folder for this user's data";

// Builds the configuration on its own thread with an 8 MiB stack.
Result<config::AppContext> build_context_on_thread(assets::AssetTable assets);

// The builder as `run` sets it up, for tests with their own host.
// `instance_dir` empty: the per-user default folder of the single-instance lock.
fw::Builder make_builder(std::filesystem::path instance_dir = {});
// The switches of the web views on the command line. Only the test build
// takes `--automation`; mock capture devices are only for tests, so they need
// it too; alone they are ignored.
struct HostSwitches {
  bool automation = false;
  bool automation_ignored = false;
  bool mock_capture_devices = false;
  bool mock_capture_devices_ignored = false;
};
HostSwitches read_host_switches(const std::vector<std::string>& args, Build build);
inline constexpr std::string_view kMockCaptureIgnoredText = "--mock-capture-devices is ignored without --automation";
inline constexpr std::string_view kAutomationIgnoredText =
    "--automation is ignored: only the test build of this program can be driven";

fw::Context make_context(const config::AppContext& context, std::vector<std::string> args, std::string cwd,
                         Build build);

Result<void> setup_app(fw::AppHandle& app);
void on_run_event(fw::AppHandle& app, const fw::RunEvent& event);
void on_second_instance(fw::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// What the application origin answers, from the embedded user interface.
fw::ProtocolHandler make_app_protocol(const config::AppContext& context);
// The platform facilities after single instance and deep link, in order:
// opener, store, updater, dialog, file system.
std::vector<std::unique_ptr<fw::Plugin>> platform_plugins();
// The window, web-view, app, path and resource commands.
void add_platform_commands(fw::Builder& builder);
// Adds the log facility; called by setup_app.
Result<void> setup_log_facility(fw::AppHandle& app);

}  // namespace corvane
