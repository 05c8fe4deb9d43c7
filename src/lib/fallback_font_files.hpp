#pragma once
#include <string_view>

#include "commands/state.hpp"
#include "platform/app_scheme.hpp"

// The PDF export's fallback font files under the program's own scheme:
//   quillframe://localhost/__fonts/<token>
// where the token is one the "fallback_fonts" command gave out for a file fontconfig chose. Only the main
// window's page may ask; the file is read off the window's thread, bounded in size, once for requests that overlap.
namespace qf::lib {

inline constexpr std::string_view fallback_font_path = "/__fonts/";

void serve_fallback_font(StateRegistry& states, platform::SchemeRequest request, platform::Responder responder);

}  // namespace qf::lib
