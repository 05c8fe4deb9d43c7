#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>


// Events from the native core to the page, and the page's registrations for them. The page registers
// a listener through "plugin:event|listen"; an event is delivered by calling the page's receiver
// `window.__quillframeEvent(name, payload)` with both passed as JSON, never spliced into script text.
// Main thread only.
namespace qf::platform {

class Window;

// The event the window's close request is offered to the page under.
inline constexpr std::string_view close_requested_event = "quillframe://close-requested";

// The script that delivers one event: the receiver called with the JSON of the name and the payload.
std::string event_script(std::string_view name, const nlohmann::json& payload);

class PageEvents {
 public:
  void set_window(Window* window) { window_ = window; }

  std::uint64_t listen(std::string event);
  void unlisten(std::uint64_t id);
  bool has_listener(std::string_view event) const;
  void forget_listeners() { listeners_.clear(); }  // a new page, or the page's process is gone
  // The page's web process ended (crashed or killed) and no new page has started loading since.
  void set_page_gone(bool gone) { page_gone_ = gone; }
  bool page_gone() const noexcept { return page_gone_; }

  // Delivers to the page; on_failure gets the reason when there is no page or the script failed.
  void emit(std::string_view name, const nlohmann::json& payload,
            std::function<void(std::string)> on_failure = {});

 private:
  Window* window_ = nullptr;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::string> listeners_;
  bool page_gone_ = false;
};

}  // namespace qf::platform
