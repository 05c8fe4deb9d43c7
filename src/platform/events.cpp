#include "platform/events.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>

namespace qf::platform {

std::string event_script(std::string_view name, const nlohmann::json& payload) {
  auto as_json = [](const nlohmann::json& v) {
    // ASCII-only JSON: no raw line separators or other surprises reach the script text.
    return v.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
  };
  return "(function(r){return typeof r==='function'?(r(" + as_json(std::string(name)) + "," + as_json(payload) +
         "),true):false})(window.__quillframeEvent)";
}

std::uint64_t PageEvents::listen(std::string event) {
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
  if (!view_) {
    if (on_failure) on_failure("the window has no page");
    return;
  }
  std::string script = event_script(name, payload);
  auto* failure = on_failure ? new std::function<void(std::string)>(std::move(on_failure)) : nullptr;
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* failure = static_cast<std::function<void(std::string)>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) {
          if (failure) (*failure)(error->message);
          g_error_free(error);
        }
        delete failure;
      },
      failure);
}

}  // namespace qf::platform
