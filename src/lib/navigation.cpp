/*
 * Decides which addresses the main window may show and how a refusal describes them. An address
 * passes when it is one of the app's own pages, exactly about:blank, or of the same origin as a
 * given current address. Refusal texts keep only the scheme and host, and an address that does not
 * parse is always refused.
 */
#include "lib/navigation.hpp"

#include "platform/app_scheme.hpp"

namespace qf::lib::navigation {
namespace {

// A password counts even when empty, since only its presence is tested.
bool has_credentials(const platform::Url& url) { return !url.user.empty() || url.password.has_value(); }

bool is_own_page(const platform::Url& url) {
  // An explicit port refuses the address even when it equals the scheme's default.
  if (has_credentials(url) || url.port) return false;
  if (url.scheme == platform::app_scheme && url.host == platform::app_host) return true;
  return (url.scheme == "https" || url.scheme == "http") && url.host == platform::app_web_host;
}

std::optional<int> effective_port(const platform::Url& url) {
  return url.port ? url.port : platform::default_port(url.scheme);
}

bool same_origin(const platform::Url& url, const platform::Url& current) {
  return !has_credentials(url) && url.scheme == current.scheme && url.host == current.host &&
         effective_port(url) == effective_port(current);
}

}  // namespace

bool may_navigate(const platform::Url& url, const std::optional<platform::Url>& current) {
  if (is_own_page(url)) return true;
  // The whole serialized address must equal "about:blank", so "about:blank#x" is not allowed by
  // this check.
  if (url.to_string() == "about:blank") return true;
  return current && same_origin(url, *current);
}

std::string describe_refused(const platform::Url& url) {
  // An address without a host shows only its scheme, for example "mailto:".
  if (!url.host) return url.scheme + ":";
  const bool ipv6 = url.host->find(':') != std::string::npos;
  return url.scheme + "://" + (ipv6 ? "[" + *url.host + "]" : *url.host);
}

std::string describe_address(std::string_view address) {
  auto url = platform::parse_url(address);
  return url ? describe_refused(*url) : std::string("(unreadable address)");
}

std::optional<std::string> refusal(std::string_view address) {
  auto url = platform::parse_url(address);
  // The main window's guard holds no current origin.
  if (url && may_navigate(*url, std::nullopt)) return std::nullopt;
  return url ? describe_refused(*url) : std::string("(unreadable address)");
}

}  // namespace qf::lib::navigation
