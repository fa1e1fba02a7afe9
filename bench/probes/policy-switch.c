// Whether this WebKitGTK follows a change of a shown web view's hardware
// acceleration policy: a page with a stopwatch (five ticks a second) and a
// pulsing dot, composited, then NEVER, then restored (ALWAYS, or ON_DEMAND
// with "on-demand" as argument), each phase 6 s. Per phase: the web
// process's CPU (share of one core), the page's clock and whether the
// window's pixels changed while the clock ran. Build and run (X11):
//   cc bench/probes/policy-switch.c -o /tmp/policy-switch $(pkg-config --cflags --libs webkit2gtk-4.1)
//   WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 xvfb-run -a -s '-screen 0 1920x1080x24' /tmp/policy-switch
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static const char* kPage =
    "<body style='font:20px sans-serif'><h1 id=c>0</h1><input id=i>"
    "<div style='width:20px;height:20px;border-radius:10px;background:red;animation:p 1s infinite'></div>"
    "<style>@keyframes p{50%{opacity:.2}}</style><script>"
    "let n=0;setInterval(()=>{n++;document.getElementById('c').textContent='tick '+n},200);"
    "</script></body>";

static GtkWidget* window;
static WebKitWebView* view;
static WebKitHardwareAccelerationPolicy restore = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
static int phase;
static guint64 last_ticks;
static GBytes* last_pixels;

// User and system ticks of every WebKitWebProcess that is a child of ours.
static guint64 web_ticks(void) {
  guint64 sum = 0;
  GDir* dir = g_dir_open("/proc", 0, NULL);
  const char* name;
  while ((name = g_dir_read_name(dir))) {
    char path[64], *text = NULL;
    snprintf(path, sizeof path, "/proc/%s/stat", name);
    if (!g_file_get_contents(path, &text, NULL, NULL)) continue;
    char* close = strrchr(text, ')');
    int ppid = 0;
    unsigned long long ut = 0, st = 0;
    if (close && strstr(text, "(WebKitWebProces") &&
        sscanf(close + 2, "%*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ppid, &ut, &st) == 3 &&
        ppid == getpid())
      sum += ut + st;
    g_free(text);
  }
  g_dir_close(dir);
  return sum;
}

static GBytes* pixels(void) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(view));
  GdkPixbuf* p = gdk_pixbuf_get_from_window(w, 0, 0, 400, 120);
  GBytes* b = g_bytes_new(gdk_pixbuf_get_pixels(p), gdk_pixbuf_get_byte_length(p));
  g_object_unref(p);
  return b;
}

static const char* names[] = {"composited (default)", "NEVER", "restored"};

static void print_clock(GObject* source, GAsyncResult* result, gpointer label) {
  JSCValue* v = webkit_web_view_evaluate_javascript_finish(view, result, NULL);
  char* s = v ? jsc_value_to_string(v) : g_strdup("(no answer)");
  printf("  %s: page says \"%s\"\n", (const char*)label, s);
  g_free(s);
  fflush(stdout);
  if (label == names[2]) gtk_main_quit();
}

static gboolean step(gpointer unused) {
  guint64 ticks = web_ticks();
  GBytes* now = pixels();
  if (phase > 0) {
    gboolean changed = !g_bytes_equal(now, last_pixels);
    printf("%-22s web process %3.0f %% of a core, window repainted: %s\n", names[phase - 1],
           (ticks - last_ticks) * 100.0 / sysconf(_SC_CLK_TCK) / 6.0, changed ? "yes" : "NO (frozen)");
    webkit_web_view_evaluate_javascript(view, "document.getElementById('c').textContent+', input '+document.getElementById('i').value",
                                        -1, NULL, NULL, NULL, print_clock, (gpointer)names[phase - 1]);
    g_bytes_unref(last_pixels);
  }
  last_pixels = now;
  last_ticks = ticks;
  fflush(stdout);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (phase == 0)
    webkit_web_view_evaluate_javascript(view, "document.getElementById('i').value='typed'", -1, NULL, NULL, NULL, NULL, NULL);
  if (phase == 1) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (phase == 2) webkit_settings_set_hardware_acceleration_policy(settings, restore);
  if (phase == 3) return G_SOURCE_REMOVE;  // quits once the page answered
  phase++;
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1 && strcmp(argv[1], "on-demand") == 0) restore = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  printf("WebKitGTK %u.%u.%u\n", webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1900, 1040);
  view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  webkit_web_view_load_html(view, kPage, NULL);
  g_timeout_add(6000, step, NULL);
  gtk_main();
  return 0;
}
