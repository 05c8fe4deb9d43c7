/*
 * Reads the web service's draft and session records from parsed JSON into plain structs and writes
 * them back out for the page. Each reader answers none as soon as a required member is missing or
 * of the wrong type, so a partly read record is never returned; members it does not name are
 * ignored. The readers take snake_case keys, and the writers emit camelCase ones in a fixed order
 * through ordered_json, which keeps insertion order. read_draft and read_draft_list take mutable
 * JSON so they can move text out of it or free items as they go.
 */
#include "sync/service_records.hpp"

namespace qf::sync {
namespace {

using json = nlohmann::json;

// Only a string member counts. On false, out is left as it was, and a number or null under the key
// fails just like an absent key.
bool text(const json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<DraftSummary> read_draft_summary(const json& value) {
  DraftSummary d;
  if (!value.is_object() || !text(value, "id", d.id) || !text(value, "title", d.title) ||
      !text(value, "status", d.status) || !text(value, "created_at", d.created_at) ||
      !text(value, "updated_at", d.updated_at))
    return std::nullopt;
  // An absent or null logline both read as none; any other non-string value refuses the whole
  // summary.
  if (const auto it = value.find("logline"); it != value.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    d.logline = it->get<std::string>();
  }
  return d;
}

std::optional<Draft> read_draft(json& value) {
  auto summary = read_draft_summary(value);
  if (!summary) return std::nullopt;
  const auto it = value.find("fountain_source");
  if (it == value.end() || !it->is_string()) return std::nullopt;
  // get_ref hands out the JSON's own string, so the script text is moved and value is left holding
  // an emptied string.
  return Draft{std::move(*summary), std::move(it->get_ref<std::string&>())};
}

std::optional<std::vector<DraftSummary>> read_draft_list(json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<DraftSummary> list;
  list.reserve(value.size());
  for (auto& item : value) {
    auto d = read_draft_summary(item);
    // One unreadable item refuses the whole list rather than being skipped.
    if (!d) return std::nullopt;
    list.push_back(std::move(*d));
    item = nullptr;  // the answer's copy goes as soon as it has been read
  }
  return list;
}

std::optional<SessionState> read_session_state(const json& value) {
  if (!value.is_object()) return std::nullopt;
  SessionState state;
  if (!text(value, "updated_at", state.updated_at)) return std::nullopt;
  if (const auto lock = value.find("lock"); lock != value.end() && !lock->is_null()) {
    SessionLock l;
    // mine is looked up only on an object; otherwise end() is taken, which the check below treats
    // as missing.
    const auto mine = lock->is_object() ? lock->find("mine") : lock->end();
    if (!lock->is_object() || mine == lock->end() || !mine->is_boolean() || !text(*lock, "label", l.label) ||
        !text(*lock, "kind", l.kind) || !text(*lock, "expires_at", l.expires_at))
      return std::nullopt;
    l.mine = mine->get<bool>();
    state.lock = std::move(l);
  }
  // Unlike lock, others is required and must be an array, even when it is empty.
  const auto others = value.find("others");
  if (others == value.end() || !others->is_array()) return std::nullopt;
  for (const auto& item : *others) {
    SessionOther o;
    if (!item.is_object() || !text(item, "kind", o.kind) || !text(item, "label", o.label) ||
        !text(item, "last_seen_at", o.last_seen_at))
      return std::nullopt;
    state.others.push_back(std::move(o));
  }
  return state;
}

void to_json(nlohmann::ordered_json& out, const DraftSummary& d) {
  out = nlohmann::ordered_json::object();
  out["id"] = d.id;
  out["title"] = d.title;
  // The logline is written as an explicit null, so the page always receives the key.
  out["logline"] = d.logline ? nlohmann::ordered_json(*d.logline) : nlohmann::ordered_json(nullptr);
  out["status"] = d.status;
  out["createdAt"] = d.created_at;
  out["updatedAt"] = d.updated_at;
}

void to_json(nlohmann::ordered_json& out, const Draft& d) {
  to_json(out, d.summary);
  out["fountainSource"] = d.fountain_source;
}

nlohmann::ordered_json to_page(Draft&& d) {
  nlohmann::ordered_json out;
  to_json(out, d.summary);
  out["fountainSource"] = std::move(d.fountain_source);
  return out;
}

void to_json(nlohmann::ordered_json& out, const SessionLock& l) {
  out = {{"mine", l.mine}, {"label", l.label}, {"kind", l.kind}, {"expiresAt", l.expires_at}};
}

void to_json(nlohmann::ordered_json& out, const SessionOther& o) {
  out = {{"kind", o.kind}, {"label", o.label}, {"lastSeenAt", o.last_seen_at}};
}

void to_json(nlohmann::ordered_json& out, const SessionState& s) {
  out = nlohmann::ordered_json::object();
  out["lock"] = s.lock ? nlohmann::ordered_json(*s.lock) : nlohmann::ordered_json(nullptr);
  out["others"] = s.others;
  out["updatedAt"] = s.updated_at;
}

}  // namespace qf::sync
