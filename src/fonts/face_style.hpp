#pragma once
#include <optional>
#include <string_view>

namespace qf::fonts {

// The four faces a screenplay prints in; a fallback face is looked for in the same style.
enum class FaceStyle { regular, bold, italic, bold_italic };

// The page's name of a style ("regular", "bold", "italic", "boldItalic"); nothing for any other text.
std::optional<FaceStyle> face_style_named(std::string_view name) noexcept;

}  // namespace qf::fonts
