#include "platform/painting_mode.hpp"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

namespace qf::platform {

namespace {

// Mesa reads a boolean switch as true for these words, in any case, and as false for anything else.
bool mesa_true(const std::string& value) {
  std::string lower(value);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "1" || lower == "true" || lower == "y" || lower == "yes";
}

// Kernel drivers that give a render node but no GPU: Mesa renders on them with its software rasterizer.
constexpr std::array<std::string_view, 2> software_only_drivers{"vgem", "vkms"};

bool hardware_driver(const std::string& driver) {
  return std::ranges::find(software_only_drivers, driver) == software_only_drivers.end();
}

std::optional<std::string> environment(const char* name) {
  const char* value = g_getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> cpu_painting_value(const GraphicsFacts& facts) {
  if (facts.cpu_painting) return std::nullopt;
  if (facts.always_software && mesa_true(*facts.always_software)) return "1";
  if (facts.nvidia_device) return std::nullopt;
  if (std::ranges::any_of(facts.render_node_drivers, hardware_driver)) return std::nullopt;
  return "1";
}

GraphicsFacts read_graphics_facts(const std::filesystem::path& dev, const std::filesystem::path& drm_classes) {
  GraphicsFacts facts;
  facts.cpu_painting = environment(cpu_painting_variable);
  facts.always_software = environment("LIBGL_ALWAYS_SOFTWARE");
  std::error_code error;
  facts.nvidia_device = std::filesystem::exists(dev / "nvidiactl", error);
  for (const auto& entry : std::filesystem::directory_iterator(dev / "dri", error)) {
    const std::string name = entry.path().filename().string();
    // A node this user cannot open for reading and writing is one Mesa cannot render on either.
    if (!name.starts_with("renderD") || ::access(entry.path().c_str(), R_OK | W_OK) != 0) continue;
    // /sys/class/drm/renderD128/device/driver links to the driver's folder, named after the driver.
    std::error_code unknown;
    const auto driver = std::filesystem::read_symlink(drm_classes / name / "device" / "driver", unknown);
    facts.render_node_drivers.push_back(unknown ? std::string() : driver.filename().string());
  }
  return facts;
}

void choose_painting_mode() {
  if (const auto value = cpu_painting_value(read_graphics_facts())) {
    // Set before the first web process starts, which inherits it; a value already set wins.
    g_setenv(cpu_painting_variable, value->c_str(), FALSE);
  }
}

}  // namespace qf::platform
