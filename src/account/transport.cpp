/*
 * Builds and sends every request to the web service and reduces whatever answer arrives to a
 * Reply. create configures one HTTPS client with the user agent, a 20-second time-out and, in a
 * test build, a CA file. get, post, put and del all pass through send, which joins the base URL,
 * "/api/v1" and the path, caps the answer body for that route, adds the bearer key and a compact
 * JSON body, and hands the request to the client. A failed send becomes an offline AccountError;
 * any response, whatever its status, goes through reply_of.
 */
#include "account/transport.hpp"

#include <charconv>

#include "account/answer_limits.hpp"
#include "build_settings.hpp"
#include "config/app_identity.hpp"
#include "platform/https_client.hpp"
#include "text/json_answer.hpp"

namespace qf::account {
namespace {

// True when every byte is a tab or printable ASCII (0x20 to 0x7E); an empty view passes. Both
// header readers refuse the whole value on any other byte, so "12\r" or a UTF-8 byte gives none
// rather than a partly read value.
bool visible(std::string_view raw) {
  for (unsigned char c : raw)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string api_base() { return build::api_base; }
std::string user_agent() { return "QuillFrame-Writer/" + std::string(config::version); }
std::string_view key_prefix() { return build::key_prefix; }

// After trimming, accepts only an optional leading plus and decimal digits: " +120 " gives 120,
// while "1.5", "-3" or an HTTP date give none. The digit loop runs first so from_chars sees only
// digits; a value past the 64-bit range still makes from_chars report an error, which also gives
// none.
std::optional<std::uint64_t> parse_retry_after(std::string_view raw) {
  if (!visible(raw)) return std::nullopt;
  std::string_view text = trim(raw);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The trimmed text is kept without any check of its form; an all-blank value becomes an empty
// string, not none.
std::optional<std::string> parse_min_client(std::string_view raw) {
  if (!visible(raw)) return std::nullopt;
  return std::string(trim(raw));
}

Reply reply_of(platform::HttpsResponse response) {
  Reply reply;
  reply.status = static_cast<std::uint16_t>(response.status);
  if (auto raw = response.first_header("retry-after")) reply.retry_after = parse_retry_after(*raw);
  if (auto raw = response.first_header("x-quillframe-min-client")) reply.min_client = parse_min_client(*raw);
  if (response.body && !response.body->empty()) {
    if (auto parsed = text::parse_answer(*response.body)) reply.body = std::move(*parsed);
  }
  return reply;
}

HttpTransport::HttpTransport(std::string base_url, std::shared_ptr<platform::HttpsClient> client)
    : base_url_(std::move(base_url)), client_(std::move(client)) {}

std::expected<std::shared_ptr<HttpTransport>, std::string> HttpTransport::create(std::string base_url) {
  platform::HttpsClientOptions options;
  options.user_agent = user_agent();
  options.timeout = std::chrono::seconds(20);
  // Only a test build can name a CA of its own (the fake service's); a release build has none to name.
  if constexpr (build::test_hooks) options.ca_file = build::test_ca_file;
  auto client = platform::HttpsClient::create(std::move(options));
  if (!client) return std::unexpected(client.error());
  return std::shared_ptr<HttpTransport>(new HttpTransport(std::move(base_url), std::move(*client)));
}

void HttpTransport::close() { client_->close(); }

Sent HttpTransport::send(std::string_view method, std::string_view path, std::optional<std::string_view> key,
                         const nlohmann::json* body) const {
  platform::HttpsRequest request;
  request.method = std::string(method);
  request.url = base_url_ + "/api/v1" + std::string(path);
  request.max_body = answer_limit(method, path);
  // The check runs before any header is added, so a refused key sends nothing at all; tab is
  // refused as well, being below 0x20.
  if (key) {
    // A key with a line break or another control byte would write headers of its own: never sent.
    for (unsigned char c : *key)
      if (c < 0x20 || c == 0x7f)
        return std::unexpected(AccountError::of(ErrorKind::offline, std::string(offline_prefix) +
                                                                         "the key holds characters that cannot be sent"));
    request.headers.emplace_back("Authorization", "Bearer " + std::string(*key));
  }
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  auto response = client_->send(request);
  if (!response)
    return std::unexpected(AccountError::of(ErrorKind::offline, std::string(offline_prefix) + one_line(response.error())));
  return reply_of(std::move(*response));
}

Sent HttpTransport::get(std::string_view path, std::string_view key) const { return send("GET", path, key, nullptr); }
Sent HttpTransport::post(std::string_view path, std::optional<std::string_view> key, const nlohmann::json& body) const {
  return send("POST", path, key, &body);
}
Sent HttpTransport::put(std::string_view path, std::string_view key, const nlohmann::json& body) const {
  return send("PUT", path, key, &body);
}
Sent HttpTransport::del(std::string_view path, std::string_view key) const { return send("DELETE", path, key, nullptr); }

}  // namespace qf::account
