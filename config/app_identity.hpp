#pragma once
#include <string_view>

// The product's identity, fixed when the program is built.
namespace qf::config {
inline constexpr std::string_view product_name = "QuillFrame Writer";
inline constexpr std::string_view version = "0.2.6";
inline constexpr std::string_view identifier = "com.quillframe.writer";
inline constexpr std::string_view package_name = "quillframe-writer";

std::string_view app_version() noexcept;
}  // namespace qf::config
