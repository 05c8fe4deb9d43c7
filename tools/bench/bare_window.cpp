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

namespace {

// The start-up's moments, kept until the first script has run (printing on the way would slow the start).
std::string& marks() {
  static std::string text;
  return text;
}

void mark(const char* name, std::chrono::system_clock::time_point at = std::chrono::system_clock::now()) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  char line[128];
  std::snprintf(line, sizeof line, "startup-mark %lld.%03lld %s\n", static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000), name);
  marks() += line;
}

constexpr const char* page_timing_script = R"((() => {
  const nav = performance.getEntriesByType("navigation")[0];
  const pick = (e) => e && { name: e.name, start: e.startTime, requestStart: e.requestStart,
    responseStart: e.responseStart, responseEnd: e.responseEnd, domInteractive: e.domInteractive };
  return JSON.stringify({ firstScriptAt: window.__qfFirstScriptAt ?? null, origin: performance.timeOrigin,
    navigation: pick(nav) ?? null, resources: performance.getEntriesByType("resource").map(pick) });
})())";

constexpr const char* page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head><body>"
    "<script>window.__qfFirstScriptAt = Date.now();</script></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  static bool first = true;
  if (first) mark("request /");
  first = false;
  GInputStream* stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(std::strlen(page)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(page)), "text/html");
  g_object_unref(stream);
}

void report(WebKitWebView* view, const char* first_script_at) {
  webkit_web_view_evaluate_javascript(
      view, page_timing_script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* at = static_cast<char*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::printf("%s", marks().c_str());
        if (value) {
          char* timing = jsc_value_to_json(value, 0);
          std::printf("startup-page %s\n", timing);
          g_free(timing);
          g_object_unref(value);
        }
        std::printf("first-script-at %s\n", at);
        std::fflush(stdout);
        g_free(at);
      },
      g_strdup(first_script_at));
}

gboolean poll(gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  webkit_web_view_evaluate_javascript(
      view, "window.__qfFirstScriptAt ?? null", -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
          char* text = jsc_value_to_json(value, 0);
          report(WEBKIT_WEB_VIEW(source), text);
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
  mark("main entered");
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  mark("toolkit ready");
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  mark("web context made");
  mark("window requested");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  mark("web view made");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
  mark("load requested");
  gtk_widget_show_all(window);
  mark("window shown");
  g_timeout_add(20, poll, view);
  gtk_main();
  return 0;
}
