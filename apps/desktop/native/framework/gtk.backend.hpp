#pragma once
// Internal to the GTK/WebKitGTK back end.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/host.hpp"
#include "framework/painting.hpp"

namespace corvane::fw::gtk {

class GtkHost;

// The GTK message and file dialogs (gtk.dialogs.cpp).
std::shared_ptr<Dialogs> make_gtk_dialogs();

// The shared web context with our two schemes.
class WebContext {
 public:
  WebContext(GtkHost& host, const HostOptions& options, HostEvents& events, Painting painting);
  ~WebContext();
  WebKitWebContext* get() const { return context_; }
  // A new web view showing pages with `page_script` at document start.
  WebKitWebView* create_view(const WindowSettings& settings, const std::string& label, const std::string& page_script);

 private:
  static void on_app_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

  GtkHost& host_;
  HostEvents& events_;
  HostOptions options_;
  Painting painting_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebsiteDataManager* data_ = nullptr;
};

}  // namespace corvane::fw::gtk
