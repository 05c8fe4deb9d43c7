/*
 * Opens addresses and files with the desktop's default handlers through GIO and reveals files
 * through the file manager's D-Bus interface. Paths are made absolute and turned into file URIs
 * first. reveal_item calls ShowItems on the session bus and, if that fails, opens the item's
 * parent folder through open_path.
 */
#include "platform/gio_opener.hpp"

#include <gio/gio.h>

namespace qf::platform {
namespace {

// The GError message is copied before the error is freed; with no error set, a generic reason is
// used.
std::expected<void, std::string> launch(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return {};
  std::string message = error ? error->message : "no program could open it";
  if (error) g_error_free(error);
  return std::unexpected("could not open " + std::string(uri) + ": " + message);
}

std::expected<std::string, std::string> file_uri(const std::filesystem::path& path) {
  GError* error = nullptr;
  // g_filename_to_uri accepts only absolute paths, hence absolute first.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, &error);
  if (!uri) {
    std::string message = error ? error->message : "not a local path";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  std::string out = uri;
  g_free(uri);
  return out;
}

}  // namespace

std::expected<void, std::string> GioOpener::open_url(const std::string& url) { return launch(url.c_str()); }

std::expected<void, std::string> GioOpener::open_path(const std::filesystem::path& path) {
  auto uri = file_uri(path);
  if (!uri) return std::unexpected(uri.error());
  return launch(uri->c_str());
}

std::expected<void, std::string> GioOpener::reveal_item(const std::filesystem::path& path) {
  auto uri = file_uri(path);
  if (!uri) return std::unexpected(uri.error());
  GError* error = nullptr;
  // ShowItems takes a list of URIs and a startup id, empty here; the call waits at most 3000 ms.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
    const gchar* items[] = {uri->c_str(), nullptr};
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return {};
    }
  }
  // The error can come from getting the bus or from the call; it is freed in either case.
  if (error) g_error_free(error);
  // No file manager answers on the bus: open the folder instead.
  return open_path(std::filesystem::absolute(path).parent_path());
}

// Returns the GIO-based opener as the program's Opener.
std::unique_ptr<Opener> make_opener() { return std::make_unique<GioOpener>(); }

}  // namespace qf::platform
