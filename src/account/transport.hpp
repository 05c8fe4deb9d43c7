#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_error.hpp"

namespace qf::platform {
class HttpsClient;
struct HttpsResponse;
}  // namespace qf::platform

// Every request to the web service goes through one Transport: the path goes under "/api/v1" of the
// service's base URL, the key (if any) as a bearer credential, bodies as compact JSON. Whatever its
// status, an answer that arrived is reduced to a Reply; the status is judged by the callers. The only
// error is "offline": no answer arrived.
namespace qf::account {

struct Reply {
  std::uint16_t status = 0;
  nlohmann::json body;  // null when empty, not read to its end (or longer than its route allows), or not readable JSON
  std::optional<std::uint64_t> retry_after;
  std::optional<std::string> min_client;
};

using Sent = std::expected<Reply, AccountError>;

class Transport {
 public:
  virtual ~Transport() = default;
  virtual Sent get(std::string_view path, std::string_view key) const = 0;
  // key: none sends no credential; body: null is sent as the text "null".
  virtual Sent post(std::string_view path, std::optional<std::string_view> key, const nlohmann::json& body) const = 0;
  virtual Sent put(std::string_view path, std::string_view key, const nlohmann::json& body) const = 0;
  virtual Sent del(std::string_view path, std::string_view key) const = 0;
  // Ends every request in flight at once ("offline") and every later one; used when the program exits.
  virtual void close() = 0;
};

class HttpTransport final : public Transport {
 public:
  // Fails with the HTTPS client's description when it cannot be built.
  static std::expected<std::shared_ptr<HttpTransport>, std::string> create(std::string base_url);

  Sent get(std::string_view path, std::string_view key) const override;
  Sent post(std::string_view path, std::optional<std::string_view> key, const nlohmann::json& body) const override;
  Sent put(std::string_view path, std::string_view key, const nlohmann::json& body) const override;
  Sent del(std::string_view path, std::string_view key) const override;

  const std::string& base_url() const noexcept { return base_url_; }
  void close() override;

 private:
  HttpTransport(std::string base_url, std::shared_ptr<platform::HttpsClient> client);
  Sent send(std::string_view method, std::string_view path, std::optional<std::string_view> key,
            const nlohmann::json* body) const;
  std::string base_url_;
  std::shared_ptr<platform::HttpsClient> client_;
};

// The web service's base URL ("https://host", no trailing slash), fixed when the program is built.
std::string api_base();
// "QuillFrame-Writer/<version>"
std::string user_agent();
// The four characters every key of the service begins with, fixed when the program is built.
std::string_view key_prefix();

// Reading an answer: "retry-after" as whole seconds, "x-quillframe-min-client" as trimmed text; both
// absent when the raw value holds a byte outside tab and 0x20-0x7E. The body reads by the rules for a
// server's answer (text/json_answer.hpp): a member named twice leaves it null.
std::optional<std::uint64_t> parse_retry_after(std::string_view raw);
std::optional<std::string> parse_min_client(std::string_view raw);
Reply reply_of(platform::HttpsResponse response);

}  // namespace qf::account
