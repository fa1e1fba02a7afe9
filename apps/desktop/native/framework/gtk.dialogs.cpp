// Native message and file dialogs (GTK).
#include <gtk/gtk.h>

#include <set>

#include "framework/gtk.backend.hpp"

namespace corvane::fw::gtk {
namespace {

// No window means a dialog without a parent. The cast relies on native_handle() being a top-level
// GtkWidget, as GtkWebWindow returns.
GtkWindow* parent_of(Window* w) { return w ? GTK_WINDOW(static_cast<GtkWidget*>(w->native_handle())) : nullptr; }

// Other kinds, the empty string included, show as information.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Extensions come without the dot: "png" becomes the pattern "*.png". The chooser takes over each
// new filter, so none is released here.
void add_filters(GtkFileChooser* chooser, const FileDialog& d) {
  for (const auto& f : d.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// A directory is simply opened. When saving, "/home/u/a.txt" opens "/home/u" and proposes "a.txt";
// a bare "a.txt" sets only the name, because a relative path has no dependable folder. When
// opening, only the folder is used. The error_code overload makes an unreadable path count as no
// directory instead of throwing.
void set_default(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  std::filesystem::path p(path);
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  if (p.has_parent_path() && p.is_absolute()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  if (saving && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

// Heap record that carries a callback through a C signal's data pointer.
template <class F>
struct Pending {
  F done;
};

// Nothing here blocks: each method shows its dialog and returns, and the answer comes later
// through `done`, called from a signal handler. Callbacks live in heap records. For message and
// save the record is freed with the widget's "destroy" connection; run_chooser frees its own in
// the response handler.
class GtkDialogs : public Dialogs {
 public:
  void message(Window* parent, const MessageDialog& m, std::function<void(std::optional<std::size_t>)> done) override {
    // With a title, the title is the headline and the message goes below it; without one the
    // message moves up. Text passes through "%s" so that a percent sign in it is not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent_of(parent), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(m.kind), GTK_BUTTONS_NONE, "%s", m.title.empty() ? m.message.c_str() : m.title.c_str());
    if (!m.title.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", m.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), m.title.c_str());
    // Affirmative last, as GTK places buttons; the answer is the index given.
    for (std::size_t i = m.buttons.size(); i-- > 0;)
      gtk_dialog_add_button(GTK_DIALOG(dialog), m.buttons[i].c_str(), static_cast<int>(i));
    // Response 0 is the first button given, the affirmative one, so Enter picks it.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    auto* pending = new OpenMessage{std::move(done), this, m.buttons.size()};
    open_.insert(dialog);
    // Lets button_count find the record from the bare widget.
    g_object_set_data(G_OBJECT(dialog), "corvane-open-message", pending);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                       auto* p = static_cast<OpenMessage*>(data);
                       std::optional<std::size_t> chosen;
                       // Our buttons answer with their index, 0 and up. GTK's own responses, such
                       // as closing the dialog, are negative and leave `chosen` empty.
                       if (response >= 0) chosen = static_cast<std::size_t>(response);
                       // Moved out first, since the destroy below frees the record and the
                       // callback has to outlive it.
                       auto done = std::move(p->done);
                       gtk_widget_destroy(GTK_WIDGET(d));  // releases `p`
                       if (done) done(chosen);
                     }),
                     pending);
    // Gone with its parent or answered: no longer open. The record goes with the widget.
    g_signal_connect_data(
        dialog, "destroy",
        G_CALLBACK(+[](GtkWidget* d, gpointer data) { static_cast<OpenMessage*>(data)->owner->open_.erase(d); }),
        pending, [](gpointer data, GClosure*) { delete static_cast<OpenMessage*>(data); }, GConnectFlags(0));
    gtk_widget_show_all(dialog);
  }

  // Answers the open message dialogs as a click on button `index` would, and returns how many took
  // it. With index 1, a dialog of two buttons gets its second, while one with a single button is
  // skipped.
  std::size_t respond_to_open(std::size_t index) override {
    std::size_t answered = 0;
    // A copy, because each response destroys its dialog and the destroy handler erases it from
    // `open_`. A callback may also close further dialogs, hence the membership check before each
    // one is touched.
    const std::set<GtkWidget*> now = open_;
    for (GtkWidget* d : now) {
      if (!open_.count(d) || index >= button_count(d)) continue;
      gtk_dialog_response(GTK_DIALOG(d), static_cast<gint>(index));
      ++answered;
    }
    return answered;
  }

  // `done` gets the chosen paths, or an empty list on cancel.
  void open(Window* parent, const FileDialog& d, std::function<void(std::vector<std::string>)> done) override {
    auto action = d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(d.title.empty() ? nullptr : d.title.c_str(),
                                                                parent_of(parent), action, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), d.multiple);
    add_filters(GTK_FILE_CHOOSER(chooser), d);
    set_default(GTK_FILE_CHOOSER(chooser), d.default_path, false);
    run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, bool accepted) {
      std::vector<std::string> picked;
      if (accepted) {
        GSList* files = gtk_file_chooser_get_filenames(c);
        for (GSList* f = files; f; f = f->next) {
          // GTK hands over both the list and its strings: each name is copied and freed here, the
          // list nodes after the loop.
          picked.emplace_back(static_cast<char*>(f->data));
          g_free(f->data);
        }
        g_slist_free(files);
      }
      done(std::move(picked));
    });
  }

  // A chooser of GTK's own, not the native one: only it can stay open when a
  // pick is refused, and say why over it.
  void save(Window* parent, const FileDialog& d, std::function<void(std::optional<std::string>)> done) override {
    // Response order: a refused pick shows a note and leaves the chooser open for another try; an
    // accepted pick or a cancel takes `done`, destroys the dialog and then calls back.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(d.title.empty() ? nullptr : d.title.c_str(), parent_of(parent),
                                                    GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, d);
    set_default(chooser, d.default_path, true);
    auto* pending = new SaveDialog{std::move(done), d.refuse};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dlg, gint response, gpointer data) {
                       auto* p = static_cast<SaveDialog*>(data);
                       std::optional<std::string> picked;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         // GTK may have no local file name for the pick; `picked` then stays empty
                         // and the caller sees a cancel.
                         if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg))) {
                           picked = name;
                           g_free(name);
                         }
                       }
                       if (picked && p->refuse) {
                         if (auto why = p->refuse(*picked)) {
                           GtkWidget* note = gtk_message_dialog_new(
                               GTK_WINDOW(dlg),
                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", why->c_str());
                           g_signal_connect(note, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
                           gtk_widget_show_all(note);
                           return;  // the chooser stays open
                         }
                       }
                       auto done = std::move(p->done);
                       // Cleared before the destroy: the "destroy" handler below reports a cancel
                       // if it still finds a callback, and the caller would be answered twice. A
                       // moved-from std::function is not guaranteed to be empty, so the move alone
                       // is not enough.
                       p->done = nullptr;
                       gtk_widget_destroy(GTK_WIDGET(dlg));  // releases `p`
                       if (done) done(std::move(picked));
                     }),
                     pending);
    // Gone with its window unanswered: the caller still hears of it, as a cancel.
    g_signal_connect_data(
        dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
          auto* p = static_cast<SaveDialog*>(data);
          if (auto done = std::move(p->done)) {
            p->done = nullptr;
            done(std::nullopt);
          }
        }),
        pending, [](gpointer data, GClosure*) { delete static_cast<SaveDialog*>(data); }, GConnectFlags(0));
    gtk_widget_show_all(dialog);
  }

 private:
  struct SaveDialog {
    std::function<void(std::optional<std::string>)> done;
    std::function<std::optional<std::string>(const std::string&)> refuse;
  };
  struct OpenMessage {
    std::function<void(std::optional<std::size_t>)> done;
    GtkDialogs* owner;
    std::size_t buttons;
  };
  static std::size_t button_count(GtkWidget* d) {
    auto* m = static_cast<OpenMessage*>(g_object_get_data(G_OBJECT(d), "corvane-open-message"));
    // A widget without a record counts 0 buttons, so no index fits and respond_to_open passes it
    // over.
    return m ? m->buttons : 0;
  }
  // Message dialogs on screen. message() inserts, the "destroy" handler erases; file choosers are
  // not entered.
  std::set<GtkWidget*> open_;

  using ChooserDone = std::function<void(GtkFileChooser*, bool accepted)>;

  // Shows the chooser modally; `finish` runs once, before the chooser is released.
  static void run_chooser(GtkFileChooserNative* chooser, ChooserDone finish) {
    auto* pending = new Pending<ChooserDone>{std::move(finish)};
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* n, gint response, gpointer data) {
                       auto* p = static_cast<Pending<ChooserDone>*>(data);
                       // The record is freed before `finish` runs, so the callback is moved to the
                       // stack first. The chooser is released only afterwards, because `finish`
                       // still reads the file names from it.
                       auto finish = std::move(p->done);
                       delete p;
                       finish(GTK_FILE_CHOOSER(n), response == GTK_RESPONSE_ACCEPT);
                       g_object_unref(n);
                     }),
                     pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }
};

}  // namespace

std::shared_ptr<Dialogs> make_gtk_dialogs() { return std::make_shared<GtkDialogs>(); }

}  // namespace corvane::fw::gtk
