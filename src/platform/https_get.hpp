#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One HTTPS GET through libcurl, for the updater: https only, redirects too (a redirect to any other
// scheme ends the request); certificates always checked; no cookies, no credentials, no headers but the
// User-Agent. A connect time-out (TLS handshake included), a minimum rate (fewer bytes a second than
// that, over the whole window, is a stall) and an optional bound on the whole request end a silent or
// trickling server's request with a text that says it timed out.
namespace qf::platform {

struct HttpsGetOptions {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::seconds stall_timeout{30};  // the window over which the rate is measured
  std::uint64_t min_bytes_per_second = 1;
  std::uint64_t max_bytes = 0;  // a longer body ends the request with an error
  std::string ca_file;          // test builds only: the CA bundle that replaces the system's
  // The whole request, from connecting to the body's end; zero for none (a download that keeps its
  // minimum rate may take as long as it needs).
  std::chrono::milliseconds total_timeout{0};
};

struct HttpsBody {
  // Called once before the first byte of a 200 answer, with the announced length (none when unknown).
  std::function<void(std::optional<std::uint64_t> length)> on_start;
  // Each chunk of the body, in order; an error text ends the request with that text.
  std::function<std::expected<void, std::string>(const char* data, std::size_t size)> on_data;
};

// Answers the final status code (after redirects). The body is handed out only for status 200.
std::expected<long, std::string> https_get(std::string_view url, const HttpsGetOptions& options, HttpsBody body);

// True when `url` is an absolute https address.
bool is_https_url(std::string_view url);

}  // namespace qf::platform
