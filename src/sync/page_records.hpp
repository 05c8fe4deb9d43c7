#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The records the page sends to the draft commands, read by the shared record rules: an object, members
// not listed ignored, required members present with the right type (a repeated member is refused when
// the arguments are parsed).
namespace qf::sync {

struct NewDraft {
  std::string title, fountain_source;
};

struct PushRequest {
  std::string id, fountain_source, base_updated_at;
  bool snapshot_replaced = false;  // true only when the page says true; false, null or missing read as no
};

std::optional<NewDraft> read_new_draft(nlohmann::json& value);
std::optional<PushRequest> read_push_request(nlohmann::json& value);

}  // namespace qf::sync
