/*
 * Tests the decision whether the web view is told to paint on the CPU. read_graphics_facts
 * collects facts from a /dev and /sys tree: the driver behind each render node, and whether an
 * nvidiactl device exists. It also reads the values of WEBKIT_SKIA_ENABLE_CPU_RENDERING and
 * LIBGL_ALWAYS_SOFTWARE. cpu_painting_value turns those facts into "1", or into no value, which
 * leaves the engine's default. The fixture builds a fake tree in the temp folder, and saves and
 * restores both variables around each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/painting_mode.hpp"

using qf::platform::cpu_painting_value;
using qf::platform::GraphicsFacts;
using qf::platform::read_graphics_facts;

namespace {

struct Case {
  const char* name;
  GraphicsFacts facts;
  std::optional<std::string> expected;
};

// In each row where the CPU painting variable is already set, even to an empty value, no value is
// returned. Otherwise, a software switch set to a word read as true ("1", "Yes") gives "1".
// Without that switch, "1" comes only when no render node has a hardware driver and there is no
// nvidia device. For example, {"vgem", "vkms"} gives "1", while {"vgem", "amdgpu"} and an unknown
// "" driver do not.
TEST(PaintingMode, CpuPaintingOnlyWhereTheRendererCanOnlyBeSoftware) {
  const std::optional<std::string> cpu = "1";
  const std::optional<std::string> engine_default;
  for (const Case& c : {
           Case{"a GPU's render node: the engine's default", {{}, {}, {"i915"}, false}, engine_default},
           Case{"no render node: only a software rasterizer", {{}, {}, {}, false}, cpu},
           Case{"render nodes without a GPU behind them", {{}, {}, {"vgem", "vkms"}, false}, cpu},
           Case{"one GPU among software-only nodes", {{}, {}, {"vgem", "amdgpu"}, false}, engine_default},
           Case{"a node whose driver is unknown counts as hardware", {{}, {}, {""}, false}, engine_default},
           Case{"NVIDIA's driver without a render node", {{}, {}, {}, true}, engine_default},
           Case{"Mesa told to render in software", {{}, "1", {"i915"}, false}, cpu},
           Case{"Mesa's switch read as Mesa reads it", {{}, "Yes", {"nvidia"}, true}, cpu},
           Case{"Mesa's switch turned off", {{}, "0", {"i915"}, false}, engine_default},
           Case{"Mesa's switch with a word it does not take", {{}, "on", {"i915"}, false}, engine_default},
           Case{"the writer's OpenGL wins over a software renderer", {"0", "1", {}, false}, engine_default},
           Case{"the writer's CPU wins over a GPU", {"1", {}, {"i915"}, false}, engine_default},
           Case{"an empty value the writer set is theirs too", {"", {}, {}, false}, engine_default},
       }) {
    EXPECT_EQ(cpu_painting_value(c.facts), c.expected) << c.name;
  }
}

// A /dev and /sys/class/drm of our own: render nodes, their drivers, and a node that cannot be opened.
class GraphicsFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qf-graphics-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "dev" / "dri");
    std::filesystem::create_directories(root_ / "sys");
    // Both variables are saved and unset so that the host's environment cannot change what read
    // sees; TearDown puts back the saved values.
    saved_cpu_ = env("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
    saved_software_ = env("LIBGL_ALWAYS_SOFTWARE");
    ::unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }
  void TearDown() override {
    restore("WEBKIT_SKIA_ENABLE_CPU_RENDERING", saved_cpu_);
    restore("LIBGL_ALWAYS_SOFTWARE", saved_software_);
    std::filesystem::remove_all(root_);
  }

  // Makes a one-byte file as a render node with the given mode. For a non-null driver, it also
  // links sys/<name>/device/driver to a folder named after that driver.
  void node(const std::string& name, const char* driver, mode_t mode = 0600) {
    const auto path = root_ / "dev" / "dri" / name;
    std::ofstream(path).put('\0');
    ::chmod(path.c_str(), mode);
    // With no driver, no sys entry is made, so the node's driver reads as unknown, an empty
    // string.
    if (!driver) return;
    const auto device = root_ / "sys" / name / "device";
    std::filesystem::create_directories(device);
    std::filesystem::create_directories(root_ / "drivers" / driver);
    std::filesystem::create_symlink(root_ / "drivers" / driver, device / "driver");
  }
  GraphicsFacts read() const { return read_graphics_facts(root_ / "dev", root_ / "sys"); }

  std::filesystem::path root_;

 private:
  static std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> saved_cpu_;
  std::optional<std::string> saved_software_;
};

TEST_F(GraphicsFactsTest, ReadsRenderNodesTheirDriversAndTheEnvironment) {
  node("card0", "i915");
  node("renderD128", "vgem");
  node("renderD129", nullptr);
  // The 0000 node cannot be opened by an ordinary user, so it is skipped. Root can open it, so its
  // amdgpu driver is listed as well.
  const bool root_user = ::geteuid() == 0;  // root opens any node, whatever its mode
  node("renderD130", "amdgpu", 0000);
  std::ofstream(root_ / "dev" / "nvidiactl").put('\0');
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "true", 1);
  ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0", 1);

  GraphicsFacts facts = read();
  // Sorted because directory entries come in no fixed order.
  std::ranges::sort(facts.render_node_drivers);
  std::vector<std::string> expected{"", "vgem"};
  if (root_user) expected = {"", "amdgpu", "vgem"};
  // card0 is not a render node, so its i915 driver is never read.
  EXPECT_EQ(facts.render_node_drivers, expected) << "the card node is left out, an unknown driver kept as unknown";
  EXPECT_TRUE(facts.nvidia_device);
  EXPECT_EQ(facts.always_software, "true");
  EXPECT_EQ(facts.cpu_painting, "0");
}

// Without dev/dri, nothing is found. With no render node and no nvidia device, the value is "1".
TEST_F(GraphicsFactsTest, NoGraphicsFolderMeansNoRenderNode) {
  std::filesystem::remove_all(root_ / "dev" / "dri");
  const GraphicsFacts facts = read();
  EXPECT_TRUE(facts.render_node_drivers.empty());
  EXPECT_FALSE(facts.nvidia_device);
  EXPECT_FALSE(facts.cpu_painting);
  EXPECT_FALSE(facts.always_software);
  EXPECT_EQ(cpu_painting_value(facts), "1");
}

}  // namespace
