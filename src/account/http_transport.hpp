#pragma once
#include <expected>
#include <string>

// The web service's transport: its base address and the client that reaches it. The requests
// themselves come with the account subsystem; until then the transport only carries its settings.
namespace qf::account {

inline constexpr const char* user_agent = "QuillFrame-Writer/0.2.6";
inline constexpr long request_timeout_ms = 20000;

class HttpTransport {
 public:
  // Builds the client for the service at base_url; the error is the client's text.
  static std::expected<HttpTransport, std::string> create(std::string base_url);
  const std::string& base_url() const noexcept { return base_url_; }

 private:
  explicit HttpTransport(std::string base_url) : base_url_(std::move(base_url)) {}
  std::string base_url_;
};

}  // namespace qf::account
