#include "platform/command_call.hpp"

#include <algorithm>

namespace qf::platform {

std::optional<std::string> RawRequest::header(std::string_view name) const {
  auto same = [&](const Header& h) {
    return std::equal(h.name.begin(), h.name.end(), name.begin(), name.end(), [](char a, char b) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      return lower(a) == lower(b);
    });
  };
  auto it = std::find_if(headers.begin(), headers.end(), same);
  if (it == headers.end()) return std::nullopt;
  for (unsigned char c : it->value)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return std::nullopt;
  return it->value;
}

}  // namespace qf::platform
