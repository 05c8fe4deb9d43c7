/*
 * Parses the dotted versions the web service names as a minimum and compares them with this
 * program's own version. parse_version accepts exactly three plain decimal parts once a prefix and
 * suffix are trimmed. newer_client_needed answers the minimum only when both texts parse and the
 * current version is strictly older.
 */
#include "sync/versions.hpp"

#include <charconv>
#include <vector>

#include "config/app_identity.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace qf::sync {

std::string app_version() { return std::string(config::version); }

namespace {
// Digits only, so a sign or blank is refused before from_chars, which still fails on a value above
// the uint64 range.
std::optional<std::uint64_t> number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  for (char c : part)
    if (!text::is_ascii_digit(c)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (fault != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}
}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  text = text::trim_white_space(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  text = text.substr(0, text.find_first_of("-+"));
  std::vector<std::uint64_t> parts;
  while (true) {
    const auto dot = text.find('.');
    const auto value = number(text.substr(0, dot));
    if (!value || parts.size() == 3) return std::nullopt;
    parts.push_back(*value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (parts.size() != 3) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

std::optional<std::string> newer_client_needed(const std::optional<std::string>& minimum, std::string_view current) {
  if (!minimum) return std::nullopt;
  const auto needed = parse_version(*minimum);
  const auto have = parse_version(current);
  // If either text does not parse, no update is asked for. Version compares major, then minor,
  // then patch.
  if (!needed || !have || *have >= *needed) return std::nullopt;
  // Rewritten from the parsed parts, so " v01.2.3-beta" is answered as "1.2.3".
  return std::to_string(needed->major) + "." + std::to_string(needed->minor) + "." + std::to_string(needed->patch);
}

}  // namespace qf::sync
