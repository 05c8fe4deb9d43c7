// A page build in a bare WebKitGTK window, for the page's start-up profile: serves a built page folder
// under quillframe://localhost/ (a secure scheme, as in the program), loads its index.html, waits until the
// page's first script has run, prints the JSON text of one expression evaluated in the page on one line
// and ends. No command channel: calls to the native core fail, which the first script does not wait for.
//
//   qf_page_probe <page folder> <expression>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

struct Probe {
  std::string folder;
  std::string expression;
  WebKitWebView* view = nullptr;
  int status = 1;
};

const char* media_type(const std::string& path) {
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".ttf")) return "font/ttf";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* probe = static_cast<Probe*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/") path = "/index.html";
  gchar* content = nullptr;
  gsize size = 0;
  if (path.find("..") != std::string::npos ||
      !g_file_get_contents((probe->folder + path).c_str(), &content, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the page folder");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(content, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), media_type(path));
  g_object_unref(stream);
}

gboolean poll(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  const std::string script = "window.__qfFirstScriptAt ? JSON.stringify(" + probe->expression + ") : null";
  webkit_web_view_evaluate_javascript(
      probe->view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* probe = static_cast<Probe*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) {
          std::fprintf(stderr, "qf_page_probe: %s\n", error->message);
          g_error_free(error);
          gtk_main_quit();
          return;
        }
        if (value && jsc_value_is_string(value)) {
          char* text = jsc_value_to_string(value);
          std::printf("%s\n", text);
          std::fflush(stdout);
          g_free(text);
          probe->status = 0;
          gtk_main_quit();
        } else {
          g_timeout_add(20, poll, probe);
        }
        if (value) g_object_unref(value);
      },
      probe);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qf_page_probe <page folder> <expression>\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  Probe probe{argv[1], argv[2]};
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "quillframe", serve, &probe, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quillframe");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quillframe");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  probe.view = WEBKIT_WEB_VIEW(view);
  webkit_web_view_load_uri(probe.view, "quillframe://localhost/index.html");
  gtk_widget_show_all(window);
  g_timeout_add(20, poll, &probe);
  gtk_main();
  return probe.status;
}
