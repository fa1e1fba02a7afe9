// The file-system facility: writing files below the user's folders.
#include <sys/stat.h>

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

// Holds a file between the open, write and close calls of a page. If the last reference goes
// without close(), the destructor of PendingFile removes the temporary file and the target stays
// as it was.
class OpenFile : public Resource {
 public:
  explicit OpenFile(std::unique_ptr<PendingFile> f) : file(std::move(f)) {}
  // Closing is what puts the data under its real name, so an error from commit() must reach the
  // caller. The lock waits for a write still running on another worker.
  Result<void> close() override {
    std::lock_guard lock(mutex);
    return file->commit();
  }
  // PendingFile has no locking of its own; take this mutex before touching file.
  std::mutex mutex;
  std::unique_ptr<PendingFile> file;
};

// Missing or null options give a default WriteOptions, and so does each missing or null key within
// them.
Result<WriteOptions> write_options(const fw::Invoke& call) {
  WriteOptions w;
  const J* o = cmdargs::find(call, "options");
  if (!o || o->is_null()) return w;
  if (!o->is_object()) return fail(fw::invalid_argument(call.command, "options", "expected an object"));
  // Pairs each key with the address of its field, so one loop body checks and stores all three.
  for (auto [key, into] :
       {std::pair{"append", &w.append}, std::pair{"create", &w.create}, std::pair{"createNew", &w.create_new}}) {
    auto it = o->find(key);
    if (it == o->end() || it->is_null()) continue;
    if (!it->is_boolean()) return fail(fw::invalid_argument(call.command, key, "expected a boolean"));
    *into = it->get<bool>();
  }
  if (auto m = o->find("mode"); m != o->end() && !m->is_null()) {
    // JSON has no octal numbers: 0644 arrives as 420, and the limit 0777 is 511. Negative and
    // fractional values fail the first test. Execute bits pass here but are masked off in
    // PendingFile::open.
    if (!m->is_number_unsigned() || m->get<unsigned>() > 0777)
      return fail(fw::invalid_argument(call.command, "mode", "expected file permission bits"));
    w.mode = m->get<unsigned>();
  }
  // PendingFile opens its file write-only, so a request to read is refused at once instead of
  // failing later.
  if (auto r = o->find("read"); r != o->end() && r->is_boolean() && r->get<bool>())
    return fail("Files can be opened for writing only");
  return w;
}

// Offers two ways to write: write_file does everything in one call, while open and write spread it
// over several and leave the commit to OpenFile::close. Disk work blocks, so each handler moves to
// the worker pool.
class FsPlugin : public fw::Plugin {
 public:
  FsPlugin(std::shared_ptr<const permissions::CommandAuthority> authority, std::shared_ptr<Resources> resources,
           EnvLookup env)
      : authority_(std::move(authority)), resources_(std::move(resources)), env_(std::move(env)) {}
  std::string name() const override { return "fs"; }

  void on_run_event(fw::AppHandle&, const fw::RunEvent& e) override {
    if (e.kind == fw::RunEvent::Kind::WindowDestroyed) resources_->drop_window(e.window_label);
  }

  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json&) override {
    app.add_command("plugin:fs|write_file", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) {
        // The path is checked before the data is decoded, so a refused path does not cost a decode
        // of up to kMaxWrite bytes.
        auto target = checked_target(call);
        if (!target) return call.responder.fail(target.error());
        auto data = cmdargs::bytes(call, "data", kMaxWrite);
        if (!data) return call.responder.fail(data.error());
        auto options = write_options(call);
        if (!options) return call.responder.fail(options.error());
        // On failure the target keeps its old content, since nothing but the final rename touches
        // it.
        auto written = write_file_atomically(*target, *data, *options);
        if (!written) return call.responder.fail(written.error());
        call.responder.ok(nullptr);
      });
    });
    app.add_command("plugin:fs|open", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) {
        auto target = checked_target(call);
        if (!target) return call.responder.fail(target.error());
        auto options = write_options(call);
        if (!options) return call.responder.fail(options.error());
        // Creates only the temporary file; the target name changes when the resource is closed.
        auto file = PendingFile::open(*target, *options);
        if (!file) return call.responder.fail(file.error());
        call.responder.ok(resources_->add(call.window_label, std::make_shared<OpenFile>(std::move(*file))));
      });
    });
    app.add_command("plugin:fs|write", [this](fw::AppHandle& app, fw::Invoke call) {
      on_worker_pool(app, std::move(call), [this](fw::Invoke& call) {
        auto rid = cmdargs::unsigned64(call, "rid");
        if (!rid) return call.responder.fail(rid.error());
        // Looks the id up with the window label that open registered it under. The shared pointer
        // keeps the file alive for this write even if its entry is dropped meanwhile.
        auto file = resources_->get_as<OpenFile>(call.window_label, *rid);
        if (!file) return call.responder.fail("no open file with id " + std::to_string(*rid));
        auto data = cmdargs::bytes(call, "data", kMaxWrite);
        if (!data) return call.responder.fail(data.error());
        // Taken after decoding, so a large payload does not hold up other calls on the file. If
        // close() got the lock first, the write below fails with "the file is closed".
        std::lock_guard lock(file->mutex);
        auto n = file->file->write(*data);
        if (!n) return call.responder.fail(n.error());
        // On success this is the full length of the data, because PendingFile::write loops over
        // short writes.
        call.responder.ok(*n);
      });
    });
    return fw::PluginInit::Continue;
  }

 private:
  // Yields a real root and the names below it, the form PendingFile::open descends by. authority_
  // is dereferenced without a test, so the plugin must be built with one.
  Result<WriteTarget> checked_target(const fw::Invoke& call) {
    auto path = cmdargs::string(call, "path");
    if (!path) return fail(path.error());
    // The user's folders are read at each write: they may move while we run.
    WriteScope scope = resolve_write_scope(scope_for(*authority_, call), read_user_dirs(env_));
    return check_write_target(*path, scope);
  }

  std::shared_ptr<const permissions::CommandAuthority> authority_;
  std::shared_ptr<Resources> resources_;
  EnvLookup env_;
};

}  // namespace

// Hands over the same Resources object that Facilities holds, so ids given out by open belong to
// that shared table.
std::unique_ptr<fw::Plugin> Facilities::fs() {
  return std::make_unique<FsPlugin>(options_.authority, resources_, options_.env);
}

}  // namespace corvane::platform
