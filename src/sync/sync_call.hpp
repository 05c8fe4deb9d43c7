#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/transport.hpp"
#include "sync/service_account.hpp"
#include "sync/sync_error.hpp"

// The one way draft sync talks to the web service: the stored key as bearer, no answer as "offline",
// a newer client required as "updateRequired" (whatever the status), a refused key forgotten. Every
// error these functions answer has been logged once under the operation's label.
namespace qf::sync {

enum class Method { get, post, put, del };

struct Request {
  Method method = Method::get;
  std::string path;  // under the service's API root, e.g. "/drafts"
  nlohmann::json body = nullptr;
};

std::expected<account::Reply, SyncError> call(ServiceAccount& account, std::string_view version,
                                              std::string_view label, const Request& request);

// A refusal the command does not handle itself: 404 "missing" (when allowed), 413 "tooLarge",
// 429 "throttled", anything else "server" with the service's own sentence and reference. Logged.
SyncError refused(std::string_view label, const account::Reply& reply, bool missing_allowed);

// An answer that cannot be understood: "offline" when it did not carry the service's min-client header
// (it is not the service's), else "server". Not logged.
SyncError unreadable(const account::Reply& reply);

// The body's member read as a record by `read`; an unreadable answer (logged with the status) when the
// body is not an object, lacks the member, or the member does not read.
template <class Read>
auto read_field(std::string_view label, account::Reply& reply, const char* name, Read read)
    -> std::expected<typename decltype(read(std::declval<nlohmann::json&>()))::value_type, SyncError> {
  if (reply.body.is_object())
    if (const auto it = reply.body.find(name); it != reply.body.end())
      if (auto value = read(*it)) return std::move(*value);
  return std::unexpected(logged(label, reply.status, unreadable(reply)));
}

}  // namespace qf::sync
