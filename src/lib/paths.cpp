/*
 * Finds the per-user data folder and the folders derived from it. The base comes from an absolute
 * XDG_DATA_HOME, otherwise from the home folder: $HOME, or the password entry of the current user
 * when $HOME is unset or empty.
 */
#include "lib/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "config/app_identity.hpp"
#include "log/folders.hpp"

namespace qf::lib::paths {
namespace {

std::expected<std::filesystem::path, std::string> user_data_home() {
  // A relative or empty XDG_DATA_HOME is ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') {
    // The password database is consulted only when HOME is unset or empty.
    if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
  }
  if (!home || home[0] == '\0') return std::unexpected("unknown path");
  return std::filesystem::path(home) / ".local" / "share";
}

}  // namespace

std::expected<std::filesystem::path, std::string> data_dir() {
  auto base = user_data_home();
  // The error passes through unchanged, so log_dir and website_data_dir fail with the same
  // "unknown path".
  if (!base) return base;
  return *base / config::identifier;
}

std::expected<std::filesystem::path, std::string> log_dir() {
  auto data = data_dir();
  if (!data) return data;
  return *data / "logs";
}

std::expected<std::filesystem::path, std::string> website_data_dir() {
  auto data = data_dir();
  if (!data) return data;
  return *data / "webview";
}

std::expected<void, std::string> create_folder(const std::filesystem::path& folder) {
  // Delegates to the log module's folder creation.
  return log::create_folder(folder);
}

}  // namespace qf::lib::paths
