#include "config/updater_policy.hpp"

#include <cstdlib>
#include <string_view>

#include "build_settings.hpp"
#include "config/app_identity.hpp"

namespace qf::config {
namespace {

std::string_view cpu() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#else
  return "unknown";
#endif
}

}  // namespace

std::string_view update_platform() {
  static const std::string name = "linux-" + std::string(cpu());
  return name;
}

platform::UpdaterSettings updater_settings(const AppConfig& config) {
  platform::UpdaterSettings settings;
  if (!config.updater.endpoints.empty()) settings.manifest_url = config.updater.endpoints.front();
  settings.public_key = config.updater.public_key;
  settings.platform = std::string(update_platform());
  settings.current_version = std::string(version);
  // The check says which version runs on which system and CPU, and nothing else.
  settings.user_agent = std::string(package_name) + "/" + std::string(version) + " (linux; " + std::string(cpu()) + ")";
  if constexpr (build::test_hooks) {
    settings.ca_file = build::test_ca_file;
    settings.connect_timeout = std::chrono::milliseconds(3000);
    settings.stall_timeout = std::chrono::seconds(3);
    // A test build stands in for a build that carries no update key (as a release build does until
    // the maker provides one), so that what the writer is told there can be checked.
    if (const char* absent = std::getenv("QF_TEST_UPDATE_KEY_ABSENT"); absent && std::string_view(absent) == "1") {
      settings.public_key.clear();
    }
  }
  return settings;
}

}  // namespace qf::config
