#pragma once
#include <string_view>

#include "build_settings.hpp"

// The product's identity, fixed when the program is built. The version comes from
// config/build_defaults.json, the one place it is written.
namespace qf::config {
inline constexpr std::string_view product_name = "QuillFrame Writer";
// Defined once (app_identity.cpp), so the version text exists in exactly one place of the program file
// and every reader takes it from there.
extern const std::string_view version;
inline constexpr std::string_view identifier = "com.quillframe.writer";
inline constexpr std::string_view package_name = "quillframe-writer";

}  // namespace qf::config
