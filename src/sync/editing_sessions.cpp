#include "sync/editing_sessions.hpp"

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "log/log.hpp"
#include "sync/draft_rules.hpp"
#include "sync/service_records.hpp"
#include "sync/sync_call.hpp"

namespace qf::sync {
namespace {

using nlohmann::ordered_json;

// One leave after the registry dropped the id: the request and the judging of its answer.
std::expected<void, SyncError> leave_one(ServiceAccount& account, std::string_view version, const std::string& id) {
  constexpr std::string_view label = "session leave";
  if (!well_formed_id(id))
    return std::unexpected(logged(label, std::nullopt, error_of(SyncKind::missing, missing_message)));
  auto reply = call(account, version, label, {Method::del, "/drafts/" + id + "/session"});
  if (!reply) return std::unexpected(std::move(reply.error()));
  const auto s = reply->status;
  if (s == 200 || s == 204 || s == 404 || s == 500) return {};
  return std::unexpected(refused(label, *reply, false));
}

}  // namespace

SyncResult check_in(ServiceAccount& account, SessionRegistry& registry, std::string_view version,
                    const std::string& id, bool wants_edit, bool take_over) {
  constexpr std::string_view label = "session check in";
  if (!well_formed_id(id))
    return std::unexpected(logged(label, std::nullopt, error_of(SyncKind::missing, missing_message)));
  Request request{Method::post, "/drafts/" + id + "/session", {{"take_over", take_over}, {"wants_edit", wants_edit}}};
  auto reply = call(account, version, label, request);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->status == 200) {
    auto state = read_session_state(reply->body);
    if (!state) return std::unexpected(logged(label, reply->status, unreadable(*reply)));
    registry.joined(id);
    return ordered_json(*state);
  }
  if (reply->status == 404 || reply->status == 500) {
    log::info(log::sync_target,
              "sync: session check in: not available (HTTP " + std::to_string(reply->status) + "), presence is off");
    return ordered_json(nullptr);
  }
  return std::unexpected(refused(label, *reply, false));
}

SyncResult leave(ServiceAccount& account, SessionRegistry& registry, std::string_view version, const std::string& id) {
  registry.left(id);
  auto left = leave_one(account, version, id);
  if (!left) return std::unexpected(std::move(left.error()));
  return ordered_json(nullptr);
}

void leave_all(ServiceAccount& account, SessionRegistry& registry, const std::string& version,
               std::chrono::milliseconds bound) {
  auto ids = registry.take_all();
  if (ids.empty()) return;
  // The leaves run on a thread of their own so that the bound holds even while a request hangs; past the
  // bound that thread is left to finish its request and leaves no further id.
  struct Run {
    std::atomic<bool> abandoned{false};
    std::promise<void> done;
  };
  auto run = std::make_shared<Run>();
  auto finished = run->done.get_future();
  // The thread keeps the account (and so its transport) alive for as long as it may use it.
  std::shared_ptr<ServiceAccount> kept = account.weak_from_this().lock();
  try {
    std::thread([run, kept, &account, ids = std::move(ids), version] {
      for (const auto& id : ids) {
        if (run->abandoned) return;
        (void)leave_one(account, version, id);
      }
      run->done.set_value();
    }).detach();
  } catch (...) {
    return;
  }
  if (finished.wait_for(bound) == std::future_status::ready) return;
  run->abandoned = true;
  log::info(log::sync_target, "sync: leaving sessions took too long, the server will let them lapse");
}

}  // namespace qf::sync
