/*
 * Turns the page's JSON arguments into records for the draft commands. Text members are moved out
 * of the argument object instead of copied, so that object must not be read for those members
 * afterwards.
 */
#include "sync/page_records.hpp"

namespace qf::sync {
namespace {

// Moves the text member out (a script's text is never copied); false when missing or not a text.
bool take(nlohmann::json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = std::move(it->get_ref<std::string&>());
  return true;
}

}  // namespace

std::optional<NewDraft> read_new_draft(nlohmann::json& value) {
  NewDraft draft;
  // Checking stops at the first bad member, and members read before it may already have been moved
  // out.
  if (!value.is_object() || !take(value, "title", draft.title) || !take(value, "fountainSource", draft.fountain_source))
    return std::nullopt;
  return draft;
}

std::optional<PushRequest> read_push_request(nlohmann::json& value) {
  PushRequest request;
  if (!value.is_object() || !take(value, "id", request.id) || !take(value, "fountainSource", request.fountain_source) ||
      !take(value, "baseUpdatedAt", request.base_updated_at))
    return std::nullopt;
  // A null snapshotReplaced counts as missing; any other value that is not a boolean refuses the
  // whole record.
  if (const auto it = value.find("snapshotReplaced"); it != value.end() && !it->is_null()) {
    if (!it->is_boolean()) return std::nullopt;
    request.snapshot_replaced = it->get<bool>();
  }
  return request;
}

}  // namespace qf::sync
