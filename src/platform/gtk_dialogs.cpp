/*
 * Shows GTK file-open, file-save and message dialogs on behalf of worker threads, plus a
 * start-failure message and the choice between scripted and GTK dialogs. Each public call goes
 * through ask(), which posts a closure that builds the dialog on the main thread and connects its
 * "response" signal. The worker then blocks on a future. The handler runs the call's reader on the
 * response, fulfils the promise and destroys the dialog. show_start_failure instead runs its
 * dialog synchronously with gtk_dialog_run, since no main loop is running yet.
 */
#include "platform/gtk_dialogs.hpp"

#include "platform/gtk_parts.hpp"

#include <future>

#include "log/log.hpp"
#include "platform/main_thread.hpp"
#include "platform/scripted_dialogs.hpp"

namespace qf::platform {
namespace {

// True when this thread holds the default main context, which the thread running the main loop
// does.
bool on_main_thread_now() { return g_main_context_is_owner(g_main_context_default()); }

// Shows the dialog that make() builds on the main thread, and waits here for read(dialog, response).
template <class Result, class Make, class Read>
Result ask(Result cancelled, Make make, Read read) {
  // Blocking here on future.get() would stop the main loop from ever running the posted closure,
  // so the call would never return.
  if (on_main_thread_now()) {
    log::error(log::lib_target, "a dialog was asked for on the main thread; answered as cancelled");
    return cancelled;
  }
  struct Pending {
    std::promise<Result> answer;
    Read read;
  };
  // Pending is shared because the handler fires after the posted closure has returned, and the
  // closure's own copy is gone by then.
  auto pending = std::make_shared<Pending>(Pending{{}, std::move(read)});
  auto future = pending->answer.get_future();
  post_to_main_thread([pending, make = std::move(make)]() mutable {
    GtkWidget* dialog = make();
    // A C signal callback can only carry a raw pointer, so a heap copy of the shared_ptr is passed
    // as user data; the destroy notify below deletes it when the handler is dropped.
    auto* held = new std::shared_ptr<Pending>(pending);
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto& p = *static_cast<std::shared_ptr<Pending>*>(data);
          // read runs before the dialog is destroyed so it can still query the chooser; set_value
          // is what wakes the worker waiting in future.get().
          p->answer.set_value(p->read(d, response));
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        held, +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Pending>*>(data); },
        GConnectFlags(0));
    // Modal keeps the writer from using the parent window while the worker waits on the answer.
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
  });
  return future.get();
}

// One named GTK filter per FileFilter, with one glob per extension: extensions {"md", "txt"} give
// the patterns "*.md" and "*.txt".
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// Only the accept button yields a location; cancelling, Escape or closing the window all give
// nullopt.
std::optional<ChosenLocation> chosen(GtkDialog* dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  ChosenLocation location;
  // Both the URI and the local filename are read, because a non-local pick can have a URI but no
  // filename; each GTK string is copied, then g_free'd.
  if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
    location.uri = uri;
    g_free(uri);
  }
  if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
    location.path = std::filesystem::path(file);
    g_free(file);
  }
  // Neither a URI nor a path leaves nothing to open or save to, which counts as no choice.
  if (location.uri.empty() && !location.path) return std::nullopt;
  return location;
}

GtkWidget* file_chooser(GtkWindow* parent, const std::optional<std::string>& title, GtkFileChooserAction action,
                        const char* accept) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title ? title->c_str() : nullptr, parent, action, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
  // Lets non-local locations be picked, which is why chosen() keeps the URI alongside the path.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), FALSE);
  return dialog;
}

// An empty callback, a null Window or one without a native toplevel all give nullptr, a dialog
// with no transient parent.
GtkWindow* parent_window(const std::function<Window*()>& parent) {
  Window* window = parent ? parent() : nullptr;
  return window && window->native().window ? GTK_WINDOW(window->native().window) : nullptr;
}

}  // namespace

// The request and parent_ are captured by value, so the main-thread closure works on its own
// copies; parent_ is called there.
std::optional<ChosenLocation> GtkDialogs::open_file(const OpenDialogRequest& request) {
  return ask<std::optional<ChosenLocation>>(
      std::nullopt,
      [parent = parent_, request] {
        GtkWidget* d = file_chooser(parent_window(parent), request.title, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
        add_filters(GTK_FILE_CHOOSER(d), request.filters);
        return d;
      },
      chosen);
}

std::optional<ChosenLocation> GtkDialogs::save_file(const SaveDialogRequest& request) {
  return ask<std::optional<ChosenLocation>>(
      std::nullopt,
      [parent = parent_, request] {
        GtkWidget* d = file_chooser(parent_window(parent), request.title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
        add_filters(GTK_FILE_CHOOSER(d), request.filters);
        // GTK asks before replacing an existing file, so an accepted save location is one the
        // writer confirmed.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
        // Without a folder or a suggested name, GTK's own starting folder and an empty name field
        // are kept.
        if (request.folder) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), request.folder->c_str());
        if (!request.suggested_name.empty())
          gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), request.suggested_name.c_str());
        return d;
      },
      chosen);
}

// True only for the confirming button; Cancel, Escape, closing the window and a call made on the
// main thread all give false.
bool GtkDialogs::message(const MessageRequest& request) {
  return ask<bool>(
      false,
      [parent = parent_, request] {
        // The "%s" format keeps any percent sign in the text from being read as a printf
        // directive.
        GtkWidget* d = gtk_message_dialog_new(parent_window(parent), GTK_DIALOG_DESTROY_WITH_PARENT,
                                              request.warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
                                              GTK_BUTTONS_NONE, "%s", request.text.c_str());
        gtk_window_set_title(GTK_WINDOW(d), request.title.c_str());
        // An empty label falls back to "Cancel" or "OK", so the dialog always has both buttons.
        gtk_dialog_add_button(GTK_DIALOG(d), request.cancel_label.empty() ? "Cancel" : request.cancel_label.c_str(),
                              GTK_RESPONSE_REJECT);
        gtk_dialog_add_button(GTK_DIALOG(d), request.ok_label.empty() ? "OK" : request.ok_label.c_str(),
                              GTK_RESPONSE_ACCEPT);
        // Enter picks the cancelling button: the confirming one may discard or replace the writer's work,
        // which must take a deliberate click.
        gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_REJECT);
        return d;
      },
      [](GtkDialog*, gint response) { return response == GTK_RESPONSE_ACCEPT; });
}

void show_start_failure(const std::string& headline, const std::string& reason) {
  // No display to open: returns at once and shows nothing.
  if (!gtk_init_check(nullptr, nullptr)) return;
  if (auto scripted = ScriptedDialogs::from_environment()) {
    // An empty cancel_label leaves the scripted dialog with only the Close answer.
    scripted->message({.title = headline, .text = reason, .warning = true, .ok_label = "Close", .cancel_label = ""});
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", headline.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), headline.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Runs a nested loop until the dialog answers, which works with no main loop, so ask() and its
  // main-thread posting are not used here.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

std::unique_ptr<Dialogs> make_dialogs(std::function<Window*()> parent) {
  // When the environment names a script, the scripted dialogs are used and parent is dropped.
  if (auto scripted = ScriptedDialogs::from_environment()) return scripted;
  return std::make_unique<GtkDialogs>(std::move(parent));
}

}  // namespace qf::platform
