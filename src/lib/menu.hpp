#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/menu_model.hpp"

// The native menu (File, Edit, Window, Help) and its one custom item, "Quit", which asks the page
// instead of ending the program.
namespace qf::menu {

inline constexpr std::string_view quit_id = "quillframe-quit";
inline constexpr std::string_view quit_event = "quit-requested";

platform::MenuModel build();

// Emits an event to the page: name, payload, and what to do if it cannot be delivered.
using Emit = std::function<void(std::string_view, const nlohmann::json&, std::function<void(std::string)>)>;

// Reacts to a chosen custom item: "quillframe-quit" emits "quit-requested" with a null payload;
// any other id does nothing. When the page's process is gone nobody can answer the request, so Quit
// then ends the program itself (exit_now).
void on_menu_event(std::string_view id, const Emit& emit, bool page_gone = false,
                   const std::function<void()>& exit_now = {});

}  // namespace qf::menu
