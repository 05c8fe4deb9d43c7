#pragma once
#include <expected>
#include <string>
#include <vector>

#include "config/csp.hpp"

// The compiled-in application configuration. Built once at start from constants; read-only after.
// No file, argument or environment variable changes any value here.
namespace qf::config {

struct WindowConfig {
  std::string label;
  std::string page;  // a path inside the embedded assets
  std::string title;
  double width = 0;  // initial inner size, logical pixels
  double height = 0;
  double min_width = 0;
  double min_height = 0;
  bool open_at_start = false;  // false: the set-up step opens it
};

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string to_string() const;
};
// "MAJOR.MINOR.PATCH", digits only.
std::expected<SemanticVersion, std::string> parse_version(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // https only
  std::string public_key;              // base64 text of a minisign public key file
  std::string windows_install_mode;    // "passive"; no effect on Linux
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  CspDirectives csp;
  std::string dev_url;  // only development builds would load the page from here
  UpdaterSettings updater;
};

// The configuration record; an error when a compiled-in value does not parse.
std::expected<AppConfig, std::string> build_app_config();
std::expected<PackageInfo, std::string> build_package_info();

// The configuration's window with exactly this label, or none.
const WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace qf::config
