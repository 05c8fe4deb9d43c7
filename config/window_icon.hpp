#pragma once
#include <cstdint>
#include <span>

// The default window icon: 32 x 32 straight-alpha RGBA pixels, rows top to bottom, a gold pen nib
// on a violet rounded square with transparent corners. Computed at compile time; constant data.
namespace qf::config {

inline constexpr int window_icon_size = 32;
std::span<const std::uint8_t> window_icon_rgba() noexcept;

}  // namespace qf::config
