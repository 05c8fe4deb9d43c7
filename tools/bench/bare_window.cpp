// The benchmark's floor: the least a WebKitGTK program does to show a page. One window, one web
// view, an empty page from a custom scheme whose only script notes when it ran. Prints
// "first-script-at <ms since the epoch>" once that script has run, then idles until killed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head><body>"
    "<script>window.__qfFirstScriptAt = Date.now();</script></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(std::strlen(page)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(page)), "text/html");
  g_object_unref(stream);
}

gboolean poll(gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  webkit_web_view_evaluate_javascript(
      view, "window.__qfFirstScriptAt ?? null", -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
          char* text = jsc_value_to_json(value, 0);
          std::printf("first-script-at %s\n", text);
          std::fflush(stdout);
          g_free(text);
        } else {
          g_timeout_add(20, poll, source);
        }
        if (value) g_object_unref(value);
      },
      nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
  gtk_widget_show_all(window);
  g_timeout_add(20, poll, view);
  gtk_main();
  return 0;
}
