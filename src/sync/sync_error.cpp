/*
 * Names each failure kind for the page and for the log, builds SyncError values with their fixed
 * sentences, and writes the one warning line per failure. to_json adds only the extra member the
 * kind needs. log_line adds the status and the kind's detail but never the writer's sentence.
 * logged writes that line and passes the error on unchanged, so callers can wrap their return
 * value in it.
 */
#include "sync/sync_error.hpp"

#include "log/log.hpp"
#include "text/ascii.hpp"

namespace qf::sync {

std::string_view kind_text(SyncKind kind) noexcept {
  switch (kind) {
    case SyncKind::notConnected: return "notConnected";
    case SyncKind::offline: return "offline";
    case SyncKind::missing: return "missing";
    case SyncKind::updateRequired: return "updateRequired";
    case SyncKind::tooLarge: return "tooLarge";
    case SyncKind::throttled: return "throttled";
    case SyncKind::server: return "server";
    case SyncKind::storage: return "storage";
    case SyncKind::keychain: return "keychain";
  }
  // Reached only for a value outside the enumerators, which is named as a server error; log_label
  // does the same.
  return "server";
}

std::string_view log_label(SyncKind kind) noexcept {
  switch (kind) {
    case SyncKind::notConnected: return "not connected";
    case SyncKind::offline: return "no answer";
    case SyncKind::missing: return "draft not found";
    case SyncKind::updateRequired: return "update required";
    case SyncKind::tooLarge: return "too large";
    case SyncKind::throttled: return "throttled";
    case SyncKind::server: return "server error";
    case SyncKind::storage: return "storage";
    case SyncKind::keychain: return "keychain";
  }
  return "server error";
}

void to_json(nlohmann::ordered_json& out, const SyncError& error) {
  out = nlohmann::ordered_json::object();
  out["kind"] = kind_text(error.kind);
  out["message"] = error.message;
  // Other kinds carry no extra member, so a min_version or reference set on an error of another
  // kind is not sent.
  switch (error.kind) {
    case SyncKind::updateRequired: out["minVersion"] = error.min_version; break;
    case SyncKind::throttled: out["retryAfter"] = error.retry_after; break;
    case SyncKind::server:
      out["reference"] = error.reference ? nlohmann::ordered_json(*error.reference) : nlohmann::ordered_json(nullptr);
      break;
    default: break;
  }
}

SyncError error_of(SyncKind kind, std::string_view message) { return SyncError{kind, std::string(message)}; }
SyncError not_connected() { return error_of(SyncKind::notConnected, not_connected_message); }
SyncError storage(std::string message) { return SyncError{SyncKind::storage, std::move(message)}; }

// Unwanted characters are skipped rather than ending the scan: "ab c/12" keeps "abc12". Counting
// stops once 64 characters are kept, however long the input.
std::string clean_reference(std::string_view reference) {
  std::string kept;
  for (char c : reference) {
    if (kept.size() == 64) break;
    if (text::is_ascii_alnum(c) || c == '-' || c == '_') kept += c;
  }
  return kept;
}

std::string log_line(std::string_view operation, std::optional<std::uint16_t> status, const SyncError& error) {
  std::string line = "sync: " + std::string(operation) + " failed: " + std::string(log_label(error.kind));
  // For example, operation "pull", status 429 and a throttled error with retry_after 60 give
  // "sync: pull failed: throttled, HTTP 429, retry after 60 s".
  if (status) line += ", HTTP " + std::to_string(*status);
  switch (error.kind) {
    case SyncKind::updateRequired: line += ", server asks for " + error.min_version; break;
    case SyncKind::throttled: line += ", retry after " + std::to_string(error.retry_after) + " s"; break;
    case SyncKind::server:
      // A reference with nothing left after cleaning adds no text at all.
      if (error.reference)
        if (const std::string kept = clean_reference(*error.reference); !kept.empty()) line += ", reference " + kept;
      break;
    default: break;
  }
  return line;
}

SyncError logged(std::string_view operation, std::optional<std::uint16_t> status, SyncError error) {
  log::warn(log::sync_target, log_line(operation, status, error));
  return error;
}

}  // namespace qf::sync
