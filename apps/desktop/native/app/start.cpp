// The process entry's road: build, run, end the process.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/run.hpp"
#include "common/paths.hpp"
#include "framework/host.hpp"

namespace corvane {
namespace {
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  _exit(code);
}
}  // namespace

void run(int argc, char** argv, Build build) {
  // Web storage, store files and logs are this user's own: without a usable
  // home there is no safe place for them, and no shared fallback is taken.
  if (!paths::app_data_dir()) {
    std::fprintf(stderr, "%s\n", std::string(kNoDataDirText).c_str());
    end_process(101);
  }
  std::vector<std::string> args(argv, argv + argc);
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  // The program's file now: an update replaces the file at this path, and the
  // restart must start the new file, not the image this process runs.
  std::error_code exe_ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", exe_ec).string();
  if (exe_ec) self = "/proc/self/exe";

  fw::Builder builder = make_builder();
  auto context = build_context_on_thread(assets::embedded_asset_table());
  if (!context.ok()) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    end_process(101);
  }
  auto app = builder.build(make_context(*context, args, cwd, build), fw::make_gtk_host());
  if (!app.ok()) {
    std::fprintf(stderr, "the application cannot be run: %s\n", app.error().c_str());
    end_process(101);
  }
  if (!*app) end_process(0);  // a copy was already running and has our arguments

  int code = (*app)->run(&on_run_event);
  if ((*app)->restart_requested()) {
    std::fflush(nullptr);
    execv(self.c_str(), argv);
    std::fprintf(stderr, "cannot restart: %s\n", std::strerror(errno));
  }
  end_process(code);
}

}  // namespace corvane
