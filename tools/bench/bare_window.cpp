// The benchmark's floor: the least a WebKitGTK program does to show a page. One window, one web
// view, an empty page from a custom scheme whose only script notes when it ran. Prints
// "first-script-at <ms since the epoch>" once that script has run, then idles until killed. Before it,
// the moments of its start-up as the program prints them ("startup-mark <ms since the epoch> <name>",
// then "startup-page <the page's own timing>"), for the benchmark's step-by-step comparison.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/page_timing_script.hpp"

namespace {

struct Bare {
  WebKitWebView* view = nullptr;
  std::string marks;  // the start-up's moments, kept until the first script has run (printing would slow it)
  bool served = false;

  void mark(const char* name) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    char line[128];
    std::snprintf(line, sizeof line, "startup-mark %lld.%03lld %s\n", static_cast<long long>(micros / 1000),
                  static_cast<long long>(micros % 1000), name);
    marks += line;
  }
};

constexpr const char* page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head><body>"
    "<script>window.__qfFirstScriptAt = Date.now();</script></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  if (!bare->served) bare->mark("request /");
  bare->served = true;
  GInputStream* stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(std::strlen(page)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(page)), "text/html");
  g_object_unref(stream);
}

void report(Bare* bare, const char* first_script_at) {
  struct Report {
    Bare* bare;
    std::string at;
  };
  webkit_web_view_evaluate_javascript(
      bare->view, qf::platform::page_timing_script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* report = static_cast<Report*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::printf("%s", report->bare->marks.c_str());
        if (value) {
          char* timing = jsc_value_to_json(value, 0);
          std::printf("startup-page %s\n", timing);
          g_free(timing);
          g_object_unref(value);
        }
        std::printf("first-script-at %s\n", report->at.c_str());
        std::fflush(stdout);
        delete report;
      },
      new Report{bare, first_script_at});
}

gboolean poll(gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  webkit_web_view_evaluate_javascript(
      bare->view, "window.__qfFirstScriptAt ?? null", -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* bare = static_cast<Bare*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
          char* text = jsc_value_to_json(value, 0);
          report(bare, text);
          g_free(text);
        } else {
          g_timeout_add(20, poll, bare);
        }
        if (value) g_object_unref(value);
      },
      bare);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main() {
  Bare bare;
  bare.mark("main entered");
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  bare.mark("toolkit ready");
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, &bare, nullptr);
  bare.mark("web context made");
  bare.mark("window requested");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  bare.view = WEBKIT_WEB_VIEW(view);
  bare.mark("web view made");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
  bare.mark("load requested");
  gtk_widget_show_all(window);
  bare.mark("window shown");
  g_timeout_add(20, poll, &bare);
  gtk_main();
  return 0;
}
