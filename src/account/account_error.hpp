#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The one failure value of the account commands, and the helpers that turn a refused or unreadable
// answer of the web service into one.
namespace qf::account {

struct Reply;

enum class ErrorKind { throttled, offline, server, keychain, browser, cancelled };

struct AccountError {
  ErrorKind kind = ErrorKind::server;
  std::string message;
  std::uint64_t retry_after = 0;           // throttled only
  std::optional<std::string> reference;    // server only

  static AccountError of(ErrorKind kind, std::string message) { return {kind, std::move(message), 0, std::nullopt}; }
  bool operator==(const AccountError&) const = default;
};

std::string_view kind_name(ErrorKind kind);

// The page's form: {"kind", "message"} then "retryAfter" (throttled) or "reference" (server, may be null).
void to_json(nlohmann::ordered_json& json, const AccountError& error);
void to_json(nlohmann::json& json, const AccountError& error);

// The body's "error" member when it is a string (an empty one counts).
std::optional<std::string> error_text(const nlohmann::json& body);
// A refusal the caller does not handle itself: 429 is "throttled", every other status "server".
AccountError error_of(const Reply& reply);
// A successful answer that lacks a member the caller needs, or has one of the wrong type.
AccountError malformed();

inline constexpr std::string_view offline_prefix = "Could not reach QuillFrame: ";

}  // namespace qf::account
