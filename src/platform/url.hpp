#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// A parsed absolute address, normalised the way browsers write them: the scheme in lower case,
// the host of the web schemes in lower case (other hosts as written), and a port equal to the
// default port of a web scheme dropped as if it had not been written.
namespace qf::platform {

struct Url {
  std::string scheme;                  // lower case, without ":"
  std::string user;                    // empty when absent
  std::optional<std::string> password;  // absent when not written
  std::optional<std::string> host;     // absent for addresses without an authority ("mailto:x")
  std::optional<int> port;             // explicit, non-default port only
  std::string path;                    // as written (percent-encoded)
  std::optional<std::string> query;    // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The address written back: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
  std::string to_string() const;
};

// Parses an absolute address; a relative or malformed one is an error (one line of text).
std::expected<Url, std::string> parse_url(std::string_view text);

// The default port of the web schemes (http, https, ws, wss, ftp); none for any other scheme.
std::optional<int> default_port(std::string_view scheme) noexcept;

}  // namespace qf::platform
