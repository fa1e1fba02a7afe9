// The log facility and the shell's own command bodies that live in their
// modules: the log file and the pop-out bridge.
#include "common/paths.hpp"
#include "lib/bodies.hpp"
#include "lib/popout/popout.hpp"
#include "lib/run.hpp"
#include "logs/log_file.hpp"

namespace corvane {

Result<void> setup_log_facility(fw::AppHandle&) {
  const auto dir = paths::log_dir();
  if (!dir) return fail("Cannot resolve the log directory: neither XDG_DATA_HOME nor HOME is an absolute path");
  return logs::install_log_file(*dir);
}

namespace bodies {

Answer clear_log_files(AppHandle&) {
  auto cleared = logs::clear_log_files();
  return cleared ? Answer::null() : Answer::failure(cleared.error());
}

Answer popout_emit(AppHandle& app, const std::string& caller, const std::string& event,
                   const nlohmann::ordered_json& payload) {
  // Events travel as plain JSON values; key order carries no meaning there.
  const nlohmann::json value = nlohmann::json::parse(payload.dump());
  // Delivered only when `main` is there to take it; otherwise the pop-out
  // is told, instead of a success that reached nobody.
  auto forward = [&app](std::string_view label, std::string_view name, const nlohmann::json& body) -> Result<void> {
    if (!app.window(label)) return fail("no window labelled " + std::string(label) + " is open");
    if (!app.listens(label, name))
      return fail("the " + std::string(label) + " window does not listen for '" + std::string(name) + "'");
    app.events().emit_to(label, name, body);
    return {};
  };
  auto sent = popout::popout_emit(forward, caller, event, value);
  return sent ? Answer::null() : Answer::failure(sent.error());
}

}  // namespace bodies
}  // namespace corvane
