#pragma once

namespace corvane::fw::gtk {

// Sends GLib/GTK/WebKit log records through the logging facade. Once per
// process, before the toolkit starts.
void route_glib_logs();

}  // namespace corvane::fw::gtk
