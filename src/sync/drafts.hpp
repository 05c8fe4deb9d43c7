#pragma once
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "sync/page_records.hpp"
#include "sync/service_account.hpp"
#include "sync/sync_error.hpp"

// The drafts of the connected account on the web service: list, fetch, create, and push a script's text
// unless the draft changed there since this computer last saw it. Ids and sizes are checked before any
// request.
namespace qf::sync {

using SyncResult = std::expected<nlohmann::ordered_json, SyncError>;

// A list of DraftSummary.
SyncResult list_drafts(ServiceAccount& account, std::string_view version);
// A Draft; "missing" without a request for an id that is not well formed.
SyncResult get_draft(ServiceAccount& account, std::string_view version, const std::string& id);
// The new Draft; "tooLarge" without a request for a text over the sync limit.
SyncResult create_draft(ServiceAccount& account, std::string_view version, NewDraft draft);
// {"state": "stored", "draft": DraftSummary} or {"state": "conflict", "draft": Draft} (the newer draft).
SyncResult push(ServiceAccount& account, std::string_view version, PushRequest request);

}  // namespace qf::sync
