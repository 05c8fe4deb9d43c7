/*
 * Parses an absolute address with GLib's GUri, then normalises case and default ports into a Url;
 * to_string() writes the parts back in order. A host is kept only when the address has an
 * authority, and that decides whether to_string() writes "//".
 */
#include "platform/url.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "platform/gobject_ptr.hpp"

namespace qf::platform {
namespace {

using GUriPtr = GOwned<GUri, g_uri_unref>;

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Schemes whose hosts are domain names compared without regard to case.
bool is_web_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

}  // namespace

std::optional<int> default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  // A NUL would cut short the C string handed to g_uri_parse, so such text is refused before
  // parsing.
  if (text.find('\0') != std::string_view::npos) return std::unexpected("address contains a NUL byte");
  const std::string owned(text);
  GError* raw_error = nullptr;
  // The flags split the password from the user, leave components percent-encoded as written, and
  // allow relaxed parsing.
  GUriPtr uri(g_uri_parse(owned.c_str(),
                          static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED |
                                                 G_URI_FLAGS_PARSE_RELAXED),
                          &raw_error));
  GErrorPtr error(raw_error);
  if (!uri) return std::unexpected(error ? std::string(error.get()->message) : std::string("invalid address"));

  Url url;
  url.scheme = lower(g_uri_get_scheme(uri.get()));
  if (const char* user = g_uri_get_user(uri.get())) url.user = user;
  if (const char* password = g_uri_get_password(uri.get())) url.password = password;
  if (const char* host = g_uri_get_host(uri.get())) {
    url.host = is_web_scheme(url.scheme) ? lower(host) : std::string(host);
  }
  const int port = g_uri_get_port(uri.get());
  if (port >= 0 && default_port(url.scheme) != port) url.port = port;
  url.path = g_uri_get_path(uri.get());
  if (const char* query = g_uri_get_query(uri.get())) url.query = query;
  if (const char* fragment = g_uri_get_fragment(uri.get())) url.fragment = fragment;
  if (url.host && url.path.empty() && is_web_scheme(url.scheme)) url.path.push_back('/');
  return url;
}

std::string Url::to_string() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    // The user part and its "@" are written when there is a user or any password, even an empty
    // one.
    if (!user.empty() || password) {
      out += user;
      if (password) {
        out += ':';
        out += *password;
      }
      out += "@";
    }
    // A host containing ":" is taken as an IPv6 literal and written inside brackets: host "::1"
    // with port 8080 writes "//[::1]:8080".
    const bool ipv6 = host->find(':') != std::string::npos;
    if (ipv6) out += '[';
    out += *host;
    if (ipv6) out += ']';
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace qf::platform
