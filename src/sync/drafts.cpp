/*
 * The draft commands check their inputs locally where they take any, send one request through
 * call, judge the status, and read the expected reply member into a record before turning it into
 * the page's JSON form. Local refusals go through refused_here and are logged with no HTTP status.
 * Unexpected statuses go through refused. Script text is moved into the request body, and the body
 * is cleared after the call, so the text is not held on after sending.
 */
#include "sync/drafts.hpp"

#include "sync/draft_rules.hpp"
#include "sync/service_records.hpp"
#include "sync/sync_call.hpp"

namespace qf::sync {
namespace {

using nlohmann::ordered_json;

// Builds the error for a check that fails before any request is made, logged under the command's
// label with no HTTP status.
std::unexpected<SyncError> refused_here(std::string_view label, SyncKind kind, std::string_view message) {
  return std::unexpected(logged(label, std::nullopt, error_of(kind, message)));
}

}  // namespace

SyncResult list_drafts(ServiceAccount& account, std::string_view version) {
  constexpr std::string_view label = "list drafts";
  auto reply = call(account, version, label, {Method::get, "/drafts"});
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->status != 200) return std::unexpected(refused(label, *reply, false));
  auto list = read_field(label, *reply, "drafts", [](nlohmann::json& v) { return read_draft_list(v); });
  if (!list) return std::unexpected(std::move(list.error()));
  // The reply body is dropped once the list has been read out of it, before the page form is
  // built.
  reply->body = nullptr;
  // One summary at a time, each let go once it is in the page's form: the list is never held twice.
  ordered_json out = ordered_json::array();
  for (auto& summary : *list) {
    out.push_back(ordered_json(summary));
    summary = DraftSummary{};
  }
  return out;
}

SyncResult get_draft(ServiceAccount& account, std::string_view version, const std::string& id) {
  constexpr std::string_view label = "get draft";
  // A malformed id is refused as missing, so it never reaches the request path.
  if (!well_formed_id(id)) return refused_here(label, SyncKind::missing, missing_message);
  auto reply = call(account, version, label, {Method::get, "/drafts/" + id});
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->status != 200) return std::unexpected(refused(label, *reply, true));
  auto draft = read_field(label, *reply, "draft", read_draft);
  if (!draft) return std::unexpected(std::move(draft.error()));
  return to_page(std::move(*draft));
}

SyncResult create_draft(ServiceAccount& account, std::string_view version, NewDraft draft) {
  constexpr std::string_view label = "create draft";
  // A text over the limit is refused before the body is built, so no request is sent.
  if (!within_sync_limit(draft.fountain_source)) return refused_here(label, SyncKind::tooLarge, too_large_message);
  Request request{Method::post, "/drafts", nlohmann::json::object()};
  request.body["fountain_source"] = std::move(draft.fountain_source);
  // title_for_server trims and caps the title, and an empty result is sent as "Untitled".
  request.body["title"] = title_for_server(draft.title);
  auto reply = call(account, version, label, request);
  request.body = nullptr;  // the text is let go once sent
  if (!reply) return std::unexpected(std::move(reply.error()));
  // Both 200 and 201 count as created.
  if (reply->status != 200 && reply->status != 201) return std::unexpected(refused(label, *reply, false));
  auto created = read_field(label, *reply, "draft", read_draft);
  if (!created) return std::unexpected(std::move(created.error()));
  return to_page(std::move(*created));
}

SyncResult push(ServiceAccount& account, std::string_view version, PushRequest push) {
  constexpr std::string_view label = "push";
  if (!well_formed_id(push.id)) return refused_here(label, SyncKind::missing, missing_message);
  if (!within_sync_limit(push.fountain_source)) return refused_here(label, SyncKind::tooLarge, too_large_message);
  // Members in alphabetical order of their keys (the body's map keeps them so).
  Request request{Method::put, "/drafts/" + push.id + "/source", nlohmann::json::object()};
  request.body["base_updated_at"] = std::move(push.base_updated_at);
  request.body["fountain_source"] = std::move(push.fountain_source);
  // The member is sent only when true; otherwise it is left out of the body.
  if (push.snapshot_replaced) request.body["snapshot_replaced"] = true;
  auto reply = call(account, version, label, request);
  request.body = nullptr;
  if (!reply) return std::unexpected(std::move(reply.error()));
  // 200 means the text was stored, and only a summary comes back.
  if (reply->status == 200) {
    auto stored = read_field(label, *reply, "draft", [](nlohmann::json& v) { return read_draft_summary(v); });
    if (!stored) return std::unexpected(std::move(stored.error()));
    return ordered_json{{"state", "stored"}, {"draft", *stored}};
  }
  // 409 means the draft changed on the service since the page's base_updated_at. The reply carries
  // the newer full draft, which is returned as a conflict rather than an error.
  if (reply->status == 409) {
    auto newer = read_field(label, *reply, "draft", read_draft);
    if (!newer) return std::unexpected(std::move(newer.error()));
    ordered_json out = ordered_json::object();
    out["state"] = "conflict";
    out["draft"] = to_page(std::move(*newer));
    return out;
  }
  return std::unexpected(refused(label, *reply, true));
}

}  // namespace qf::sync
