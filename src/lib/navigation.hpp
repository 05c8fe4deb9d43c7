#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/url.hpp"

// Which addresses the main window may show. Pure functions; safe on any thread.
namespace qf::lib::navigation {

// Yes for the application's own pages (the own scheme with host "localhost", or the web schemes
// with host "quillframe.localhost"; no user, password or explicit port), for exactly
// "about:blank", and for addresses of the same origin as `current` (when given) without user
// or password.
bool may_navigate(const platform::Url& url, const std::optional<platform::Url>& current);

// What a refusal's log line shows of `url`: scheme "://" host, or scheme ":" without a host.
// Never the user, password, port, path, query or fragment.
std::string describe_refused(const platform::Url& url);

// The main window's check of an address as the web view gives it: none when it may be shown,
// else the text its refusal shows (an address that does not parse is refused, and shown as
// "(unreadable address)").
std::optional<std::string> refusal(std::string_view address);

// What a refusal shows of an address given as text.
std::string describe_address(std::string_view address);

}  // namespace qf::lib::navigation
