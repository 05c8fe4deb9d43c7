/*
 * Turns a style name from the page into a FaceStyle; matching is exact, so "Bold" or " bold" gives
 * nothing.
 */
#include "fonts/face_style.hpp"

namespace qf::fonts {

std::optional<FaceStyle> face_style_named(std::string_view name) noexcept {
  if (name == "regular") return FaceStyle::regular;
  if (name == "bold") return FaceStyle::bold;
  if (name == "italic") return FaceStyle::italic;
  if (name == "boldItalic") return FaceStyle::bold_italic;
  return std::nullopt;
}

}  // namespace qf::fonts
