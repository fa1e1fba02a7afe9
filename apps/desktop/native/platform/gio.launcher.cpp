// The system's default handlers, through GIO (no GTK).
#include <gio/gio.h>

#include "platform/facilities.hpp"

namespace corvane::platform {
namespace {

// Takes ownership of the error: the message is copied before the error is freed, so a caller must
// not touch the pointer afterwards. A null error gives "unknown error".
std::string take_error(GError* error) {
  std::string m = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return m;
}

class GioLauncher : public UrlLauncher {
 public:
  Result<void> open_url(const std::string& url) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
      return fail("Failed to open the address: " + take_error(error));
    return {};
  }

  // Works in two stages: ask the file manager over the session bus to select the item, and if no
  // reply comes back for whatever reason, open the folder with the default handler instead.
  Result<void> reveal(const std::filesystem::path& item) override {
    GFile* file = g_file_new_for_path(item.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    // The file manager's own interface selects the item; without one, the
    // folder is shown.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    bool shown = false;
    if (bus) {
      // The "^as" format reads a string array up to its null entry, so the terminator must stay.
      const gchar* uris[] = {uri, nullptr};
      // Blocks for at most 3000 ms. No reply leaves shown false and leads to the folder fallback.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
      if (reply) {
        shown = true;
        g_variant_unref(reply);
      }
      g_object_unref(bus);
    }
    // GLib expects a null error pointer at the start of a call. This frees and resets it so that
    // the launch below can use it again.
    if (error) g_clear_error(&error);
    g_free(uri);
    if (shown) return {};
    // A folder is opened itself, a file through its parent: /home/u/a.txt opens /home/u.
    std::filesystem::path folder = std::filesystem::is_directory(item) ? item : item.parent_path();
    GFile* dir = g_file_new_for_path(folder.c_str());
    gchar* dir_uri = g_file_get_uri(dir);
    g_object_unref(dir);
    bool ok = g_app_info_launch_default_for_uri(dir_uri, nullptr, &error);
    g_free(dir_uri);
    if (!ok) return fail("Failed to show the folder: " + take_error(error));
    return {};
  }
};

}  // namespace

std::shared_ptr<UrlLauncher> system_launcher() { return std::make_shared<GioLauncher>(); }

}  // namespace corvane::platform
