/*
 * Builds the compiled-in configuration and package record from the identity constants and build
 * settings. build_app_config fills in one window, the page's content security policy and the
 * updater settings. It returns an error when an update endpoint lacks the https scheme.
 * build_package_info fails only when the version text is not three dot-separated numbers, and
 * find_window looks up a window in a finished configuration.
 */
#include "config/app_config.hpp"

#include <charconv>

#include "build_settings.hpp"
#include "config/app_identity.hpp"

namespace qf::config {
namespace {

// The policy admits only the application itself, the command channel (POST to
// quillframe://localhost/__ipc/<command>, on the page's own origin) and in-memory resources.
CspDirectives content_security_policy() {
  return {
      {"base-uri", "'self'"},
      {"child-src", "blob:"},
      {"connect-src", "'self' ipc: quillframe://localhost blob:"},
      {"default-src", "'self'"},
      {"font-src", "'self'"},
      {"form-action", "'none'"},
      {"frame-ancestors", "'none'"},
      {"frame-src", "'none'"},
      {"img-src", "'self' data:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"worker-src", "blob:"},
  };
}

}  // namespace

std::string SemanticVersion::to_string() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// Reads three unsigned numbers with std::from_chars, requiring a '.' before the second and third
// and nothing after the third. Leading zeros pass; signs and spaces do not. For example, "01.2.3"
// gives 1.2.3, "1.2" fails at the missing second dot, "1..3" fails on an empty number, "1.2.3-rc"
// fails on the trailing text, and a number above the unsigned range fails as invalid.
std::expected<SemanticVersion, std::string> parse_version(std::string_view text) {
  SemanticVersion version;
  // Lets one loop fill the three fields in order.
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return std::unexpected("unexpected end of version " + std::string(text));
      ++at;
    }
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(begin, end, *parts[i]);
    if (error != std::errc{} || next == begin) return std::unexpected("invalid version number in " + std::string(text));
    at = static_cast<std::size_t>(next - text.data());
  }
  if (at != text.size()) return std::unexpected("unexpected characters after version " + std::string(text));
  return version;
}

std::expected<AppConfig, std::string> build_app_config() {
  AppConfig config;
  config.product_name = product_name;
  config.version = version;
  config.identifier = identifier;
  config.windows.push_back(WindowConfig{
      .label = "main",
      .page = "index.html",
      .title = "QuillFrame Writer",
      .width = 1280,
      .height = 860,
      .min_width = 720,
      .min_height = 480,
      .open_at_start = false,
  });
  config.csp = content_security_policy();
  config.dev_url = "http://localhost:1420/";
  config.updater.endpoints = {build::update_manifest_url};
  config.updater.public_key = build::update_public_key;
  config.updater.windows_install_mode = "passive";
  // Checked after the endpoints are set, so a build setting without the https scheme turns the
  // whole configuration into an error.
  for (const auto& endpoint : config.updater.endpoints) {
    if (!endpoint.starts_with("https://")) return std::unexpected("update endpoint is not an https address: " + endpoint);
  }
  return config;
}

std::expected<PackageInfo, std::string> build_package_info() {
  auto parsed = parse_version(version);
  if (!parsed) return std::unexpected(parsed.error());
  return PackageInfo{
      .name = std::string(product_name),
      .version = *parsed,
      .authors = "quillframe.example",
      .description = std::string(product_name),
      .package_name = std::string(package_name),
  };
}

// Linear scan where the first window with the label wins. The pointer stays valid only while the
// configuration and its window list are unchanged.
const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  for (const auto& window : config.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace qf::config
