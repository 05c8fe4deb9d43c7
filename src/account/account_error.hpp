#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A text of the web service as the writer may see it: without control characters (tab and line feed
// stay) and without the bidirectional embeddings, overrides and isolates that would reorder what is
// shown around it. The text is UTF-8, as every parsed answer is.
std::string shown_text(std::string_view text);

// The body's "error" member when it is a string (an empty one counts).
std::optional<std::string> error_text(const nlohmann::json& body);
// A refusal the caller does not handle itself: 429 is "throttled", every other status "server".
AccountError error_of(const Reply& reply);
// A successful answer that lacks a member the caller needs, or has one of the wrong type.
AccountError malformed();

inline constexpr std::string_view offline_prefix = "Could not reach QuillFrame: ";

}  // namespace qf::account
