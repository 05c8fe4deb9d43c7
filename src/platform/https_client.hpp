#pragma once
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTTPS requests to one web service through libcurl's multi interface, so that every request in flight
// can be ended at once (at exit) instead of at its next time-out. Redirects are never followed: a 3xx
// answer comes back like any other, so a credential never travels to another address. Certificates are
// always checked (against the system's store; a test build may name its own CA bundle instead).
namespace qf::platform {

struct HttpsClientOptions {
  std::string user_agent;
  // The whole request, from connecting until the body has been read to its end.
  std::chrono::milliseconds timeout{20000};
  std::string ca_file;  // test builds only: the CA bundle that replaces the system's
};

struct HttpsRequest {
  std::string method;  // "GET", "POST", "PUT", "DELETE"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent as given; none sends no body
  // The longest answer body read: a longer one (announced or sent) ends the transfer, and the answer
  // comes back without a body, as one that could not be read to its end.
  std::size_t max_body = 64 * 1024;
};

struct HttpsResponse {
  long status = 0;
  // The final answer's header lines in order, name and value as received (value untrimmed).
  std::vector<std::pair<std::string, std::string>> headers;
  // The body when it was read to its end; none when the transfer failed, timed out after the headers or
  // was longer than the request allowed.
  std::optional<std::string> body;

  // The raw value of the first header with this name (case-insensitive), if any.
  std::optional<std::string_view> first_header(std::string_view name) const;
};

class HttpsClient {
 public:
  // Never fails now: libcurl is set up by the first request, which fails with its description when it
  // cannot be.
  static std::expected<std::shared_ptr<HttpsClient>, std::string> create(HttpsClientOptions options);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // Sends one request and blocks the calling thread until the answer is in. The error (one line) says
  // why no answer arrived: no connection, TLS refused, time-out before the headers, or the client closed.
  // An answer whose headers arrived is never an error, even if its body could not be read.
  std::expected<HttpsResponse, std::string> send(const HttpsRequest& request) const;

  // Ends every request in flight now and refuses every later one (used when the program exits).
  void close();

  struct State;

 private:
  explicit HttpsClient(HttpsClientOptions options);
  std::unique_ptr<State> state_;
};

}  // namespace qf::platform
