#pragma once

// How the web process paints its tiles: through OpenGL (the engine's default) or with the CPU.
//
// Painting through OpenGL keeps a shader and glyph cache per painting thread, tens of megabytes when the
// OpenGL is a software rasterizer, for pages of text and flat boxes that the CPU paints as fast. On real
// graphics hardware OpenGL is the engine's faster mode. So the CPU is chosen only where the web process
// can have no hardware renderer, told apart from what the system shows without starting any OpenGL
// (loading a driver to ask for its renderer's name costs the start-up more than the choice is worth).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qf::platform {

// The engine's switch: "1" paints the tiles with the CPU, "0" through OpenGL, unset the engine's default.
inline constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

struct GraphicsFacts {
  // The switch's value in the environment, when the writer set one.
  std::optional<std::string> cpu_painting;
  // Mesa's own switch to its software rasterizer (LIBGL_ALWAYS_SOFTWARE).
  std::optional<std::string> always_software;
  // The kernel driver behind each render node (/dev/dri/renderD*) this user can open; an empty name
  // where it is unknown.
  std::vector<std::string> render_node_drivers;
  // NVIDIA's own driver, which renders without a render node where its DRM module is not loaded.
  bool nvidia_device = false;
};

// The value to give the switch: "1" where the renderer can only be a software one; nothing where the
// engine's default should stand, or the writer set a value of their own.
std::optional<std::string> cpu_painting_value(const GraphicsFacts& facts);

// Reads the facts from the environment, `dev` (normally /dev) and `drm_classes` (/sys/class/drm).
GraphicsFacts read_graphics_facts(const std::filesystem::path& dev = "/dev",
                                  const std::filesystem::path& drm_classes = "/sys/class/drm");

// Sets the switch for the web processes started after it, unless the environment already sets it.
void choose_painting_mode();

}  // namespace qf::platform
