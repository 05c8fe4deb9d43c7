#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The version rules of draft sync: this program's version, and whether the web service asks for a
// newer one.
namespace qf::sync {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};

// The application's version, the same text the configuration declares.
std::string app_version();

// "1.2.3", also with blanks around, leading "v"s and a "-…" or "+…" tail; none for anything else.
std::optional<Version> parse_version(std::string_view text);

// The minimum written as "{major}.{minor}.{patch}" when the current version is older; none when the
// minimum is absent, either text is no version, or the current one is new enough.
std::optional<std::string> newer_client_needed(const std::optional<std::string>& minimum, std::string_view current);

}  // namespace qf::sync
