#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The records the web service answers with (snake_case keys), read by the shared record rules (members
// not listed ignored, a required member missing or of the wrong type refused), and written for the page
// with camelCase keys in a fixed order.
namespace qf::sync {

struct DraftSummary {
  std::string id, title;
  std::optional<std::string> logline;
  std::string status, created_at, updated_at;
};

struct Draft {
  DraftSummary summary;
  std::string fountain_source;
};

struct SessionLock {
  bool mine = false;
  std::string label, kind, expires_at;
};

struct SessionOther {
  std::string kind, label, last_seen_at;
};

struct SessionState {
  std::optional<SessionLock> lock;
  std::vector<SessionOther> others;
  std::string updated_at;
};

std::optional<DraftSummary> read_draft_summary(const nlohmann::json& value);
std::optional<Draft> read_draft(nlohmann::json& value);  // the text is moved out, never copied
std::optional<std::vector<DraftSummary>> read_draft_list(nlohmann::json& value);  // each item is let go once read
std::optional<SessionState> read_session_state(const nlohmann::json& value);

// {"id", "title", "logline" (null when absent), "status", "createdAt", "updatedAt"}
void to_json(nlohmann::ordered_json& out, const DraftSummary& draft);
// The summary's members, then "fountainSource".
void to_json(nlohmann::ordered_json& out, const Draft& draft);
// The same, with the text moved into the answer (a script's text is not copied on its way to the page).
nlohmann::ordered_json to_page(Draft&& draft);
void to_json(nlohmann::ordered_json& out, const SessionLock& lock);
void to_json(nlohmann::ordered_json& out, const SessionOther& other);
// {"lock" (null when no one holds it), "others", "updatedAt"}
void to_json(nlohmann::ordered_json& out, const SessionState& state);

}  // namespace qf::sync
