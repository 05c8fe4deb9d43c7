#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The one failure value of the sync and copy commands, as the page receives it, and the one warning
// line each failure leaves in the log. The sentence for the writer is never logged.
namespace qf::sync {

enum class SyncKind { notConnected, offline, missing, updateRequired, tooLarge, throttled, server, storage, keychain };

struct SyncError {
  SyncKind kind = SyncKind::server;
  std::string message;
  std::string min_version;               // updateRequired
  std::uint64_t retry_after = 0;         // throttled
  std::optional<std::string> reference;  // server
};

// "notConnected", "offline", ...
std::string_view kind_text(SyncKind kind) noexcept;
// What the log calls the kind: "not connected", "no answer", ...
std::string_view log_label(SyncKind kind) noexcept;

// {"kind", "message"} and, by kind, "minVersion", "retryAfter" or "reference" (null when absent).
void to_json(nlohmann::ordered_json& out, const SyncError& error);

inline constexpr std::string_view keychain_message = "The system keychain could not be read.";
inline constexpr std::string_view not_connected_message = "This computer is not connected to QuillFrame.";
inline constexpr std::string_view offline_message = "Can't reach QuillFrame.";
inline constexpr std::string_view update_message = "Update QuillFrame Writer to keep syncing.";
inline constexpr std::string_view missing_message = "That draft is no longer on QuillFrame.";
inline constexpr std::string_view too_large_message = "This script is too large to sync.";
inline constexpr std::string_view throttled_message = "QuillFrame is busy. Syncing will try again shortly.";
inline constexpr std::string_view server_message = "QuillFrame could not do that right now.";
inline constexpr std::string_view unreadable_message = "QuillFrame answered in a way this version does not understand.";

SyncError error_of(SyncKind kind, std::string_view message);
SyncError not_connected();
SyncError storage(std::string message);

// The reference as the log may show it: its ASCII letters, digits, "-" and "_", at most 64 of them.
std::string clean_reference(std::string_view reference);

// The warning line for a failed operation:
// "sync: {operation} failed: {label}[, HTTP {status}][, server asks for …| retry after … s| reference …]".
std::string log_line(std::string_view operation, std::optional<std::uint16_t> status, const SyncError& error);

// Writes the warning line under the sync target and answers the error unchanged.
SyncError logged(std::string_view operation, std::optional<std::uint16_t> status, SyncError error);

}  // namespace qf::sync
