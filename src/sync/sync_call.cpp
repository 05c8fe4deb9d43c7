/*
 * Sends one request to the web service under the stored key and sorts what can go wrong into
 * SyncError values, each logged once under the caller's label. call checks the key, sends through
 * the account's transport, and handles the cases every command shares: no key, no answer, a newer
 * client required, a refused key. Any other reply, error statuses included, goes back to the
 * caller. The caller hands refusals it does not handle to refused and answers it cannot parse to
 * unreadable.
 */
#include "sync/sync_call.hpp"

#include "account/account_error.hpp"
#include "sync/versions.hpp"
#include "text/utf8.hpp"

namespace qf::sync {

std::expected<account::Reply, SyncError> call(ServiceAccount& account, std::string_view version,
                                              std::string_view label, const Request& request) {
  const auto key = account.stored_key();
  // The keychain's own words are dropped: they are not the writer's and may say more than needed.
  if (!key) return std::unexpected(logged(label, std::nullopt, error_of(SyncKind::keychain, keychain_message)));
  // A readable keychain with no key means this computer is not connected, and no request is sent.
  if (!*key) return std::unexpected(logged(label, std::nullopt, not_connected()));
  const std::string& api_key = **key;

  const account::Transport& transport = account.transport();
  account::Sent sent = [&] {
    switch (request.method) {
      case Method::get: return transport.get(request.path, api_key);
      case Method::post: return transport.post(request.path, std::string_view(api_key), request.body);
      case Method::put: return transport.put(request.path, api_key, request.body);
      case Method::del: return transport.del(request.path, api_key);
    }
    return transport.get(request.path, api_key);
  }();
  if (!sent) return std::unexpected(logged(label, std::nullopt, error_of(SyncKind::offline, offline_message)));

  // Checked before the status, so a minimum version the reply names wins even over a 401 or a
  // success.
  if (auto minimum = newer_client_needed(sent->min_client, version)) {
    SyncError error = error_of(SyncKind::updateRequired, update_message);
    error.min_version = std::move(*minimum);
    return std::unexpected(logged(label, sent->status, std::move(error)));
  }
  if (sent->status == 401) {
    // The key is forgotten only while it is still the stored one, so a key stored in the meantime
    // survives.
    account.forget_refused(api_key);
    return std::unexpected(logged(label, sent->status, not_connected()));
  }
  return std::move(*sent);
}

SyncError refused(std::string_view label, const account::Reply& reply, bool missing_allowed) {
  SyncError error;
  if (reply.status == 404 && missing_allowed) {
    error = error_of(SyncKind::missing, missing_message);
  } else if (reply.status == 413) {
    error = error_of(SyncKind::tooLarge, too_large_message);
  } else if (reply.status == 429) {
    error = error_of(SyncKind::throttled, throttled_message);
    // When the reply carries no Retry-After value, the page is told to wait 60 seconds.
    error.retry_after = reply.retry_after.value_or(60);
  } else {
    error = error_of(SyncKind::server, server_message);
    // The generic sentence stays unless the body carries a string "error", which is passed through
    // shown_text and cut to its first 300 characters. "reference" is kept raw here and cleaned
    // only for the log.
    if (reply.body.is_object()) {
      if (const auto it = reply.body.find("error"); it != reply.body.end() && it->is_string())
        error.message = std::string(
            text::utf8_prefix(account::shown_text(it->get_ref<const std::string&>()), 300, text::Unit::characters));
      if (const auto it = reply.body.find("reference"); it != reply.body.end() && it->is_string())
        error.reference = it->get<std::string>();
    }
  }
  return logged(label, reply.status, std::move(error));
}

SyncError unreadable(const account::Reply& reply) {
  // An answer without the min-client header did not come from the service, so it is reported as
  // offline rather than as a server failure.
  if (!reply.min_client) return error_of(SyncKind::offline, offline_message);
  return error_of(SyncKind::server, unreadable_message);
}

}  // namespace qf::sync
