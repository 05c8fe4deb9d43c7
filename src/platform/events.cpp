/*
 * Builds the script that hands an event to the page and keeps the page's listener registrations.
 * event_script embeds the name and payload as ASCII-only JSON inside a call to
 * window.__quillframeEvent. PageEvents maps ids from a rising counter to event names, and emit
 * runs the script in the window, reporting only failures.
 */
#include "platform/events.hpp"

#include <algorithm>

#include "platform/window.hpp"

namespace qf::platform {

std::string event_script(std::string_view name, const nlohmann::json& payload) {
  auto as_json = [](const nlohmann::json& v) {
    // ASCII-only JSON: no raw line separators or other surprises reach the script text.
    return v.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
  };
  // The script returns true after calling the receiver and false when no receiver function exists;
  // emit ignores that value and reacts only to an error.
  return "(function(r){return typeof r==='function'?(r(" + as_json(std::string(name)) + "," + as_json(payload) +
         "),true):false})(window.__quillframeEvent)";
}

std::uint64_t PageEvents::listen(std::string event) {
  // Ids start at 1 and are never reused, so unlisten with a stale id erases nothing.
  auto id = next_id_++;
  listeners_.emplace(id, std::move(event));
  return id;
}

void PageEvents::unlisten(std::uint64_t id) { listeners_.erase(id); }

bool PageEvents::has_listener(std::string_view event) const {
  return std::any_of(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.second == event; });
}

void PageEvents::emit(std::string_view name, const nlohmann::json& payload,
                      std::function<void(std::string)> on_failure) {
  // With no window, the failure is reported at once and no script runs.
  if (!window_) {
    if (on_failure) on_failure("the window has no page");
    return;
  }
  window_->evaluate_javascript(event_script(name, payload),
                               [on_failure = std::move(on_failure)](std::expected<std::string, std::string> result) {
                                 if (!result && on_failure) on_failure(result.error());
                               });
}

}  // namespace qf::platform
