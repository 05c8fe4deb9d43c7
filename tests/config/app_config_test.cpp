/*
 * Checks the fixed application settings returned by build_app_config and build_package_info, and
 * the built-in window icon's pixel buffer. Each test asserts that the optional result is present
 * before dereferencing it, so a failed build stops that test instead of crashing it.
 */
#include "config/app_config.hpp"

#include <gtest/gtest.h>

#include "config/window_icon.hpp"

namespace qf::config {
namespace {

TEST(AppConfig, HasTheOneMainWindow) {
  const auto config = build_app_config();
  ASSERT_TRUE(config.has_value());
  ASSERT_EQ(config->windows.size(), 1u);
  const WindowConfig* main = find_window(*config, "main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "QuillFrame Writer");
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->width, 1280);
  EXPECT_EQ(main->height, 860);
  EXPECT_EQ(main->min_width, 720);
  EXPECT_EQ(main->min_height, 480);
  EXPECT_FALSE(main->open_at_start);
  // Window lookup by label is case-sensitive, so "Main" finds nothing.
  EXPECT_EQ(find_window(*config, "Main"), nullptr);
  EXPECT_EQ(config->identifier, "com.quillframe.writer");
  for (const auto& endpoint : config->updater.endpoints) EXPECT_TRUE(endpoint.starts_with("https://"));
}

TEST(AppConfig, PackageVersionParses) {
  const auto package = build_package_info();
  ASSERT_TRUE(package.has_value());
  EXPECT_EQ(package->version.to_string(), "0.2.6");
  EXPECT_EQ(package->package_name, "quillframe-writer");
  // Each rejected string breaks the three-numeric-part form in one way: it is empty, has too few
  // or too many parts, has a non-digit part or an empty part, or has a trailing space. Streaming
  // bad into the message shows which input failed.
  for (const char* bad : {"", "0.2", "0.2.6.1", "0.2.x", "a.b.c", "0..6", "0.2.6 "}) {
    EXPECT_FALSE(parse_version(bad).has_value()) << bad;
  }
}

TEST(WindowIcon, IsA32PixelRgbaSquareWithTransparentCorners) {
  const auto pixels = window_icon_rgba();
  ASSERT_EQ(pixels.size(), 32u * 32u * 4u);
  // Pixels are row-major RGBA at four bytes each, so the alpha of (x, y) sits at index
  // (y*32+x)*4+3; for example, (31, 0) reads byte 127.
  const auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 32 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(alpha(16, 2), 255);
  EXPECT_EQ(alpha(2, 16), 255);
  // The nib's gold body at the centre; straight alpha keeps the full colour at the rim too.
  const std::size_t centre = (11 * 32 + 16) * 4;
  // Index 1472 is pixel (16, 11), column 16 of row 11; its red, green and blue bytes are at +0, +1
  // and +2.
  EXPECT_GT(pixels[centre], 200);      // red
  EXPECT_GT(pixels[centre + 1], 150);  // green
  EXPECT_LT(pixels[centre + 2], 100);  // blue
}

}  // namespace
}  // namespace qf::config
