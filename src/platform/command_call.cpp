/*
 * Looks up a raw request's header by name, ignoring ASCII case.
 */
#include "platform/command_call.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace qf::platform {

std::optional<std::string> RawRequest::header(std::string_view name) const {
  auto same = [&](const Header& h) { return text::equal_ignoring_ascii_case(h.name, name); };
  auto it = std::find_if(headers.begin(), headers.end(), same);
  // Only the first header with that name is checked; a later one with the same name is not used,
  // even when the first is refused.
  if (it == headers.end()) return std::nullopt;
  for (unsigned char c : it->value)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return std::nullopt;
  return it->value;
}

}  // namespace qf::platform
