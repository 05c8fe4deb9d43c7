/*
 * Builds the native menu model and turns a chosen custom item into a request to the page. Only
 * Quit is custom; every other item uses a platform role.
 */
#include "lib/menu.hpp"

#include "config/app_identity.hpp"
#include "log/log.hpp"

namespace qf::menu {

using platform::MenuItem;
using platform::MenuRole;

platform::MenuModel build() {
  platform::MenuModel menu;
  // No publisher and no legal notice are configured: the About dialog shows the name and version only.
  menu.about = {std::string(config::product_name), std::string(config::version), {}, std::nullopt};
  MenuItem quit{MenuRole::custom, std::string(quit_id), "Quit", true, "CmdOrCtrl+Q"};
  // Standard items carry only their role, with empty id and label, and no accelerator.
  auto standard = [](MenuRole role) { return MenuItem{role, {}, {}, true, std::nullopt}; };
  // Close window appears under both File and Window.
  menu.submenus = {
      {"File", "", {standard(MenuRole::close_window), quit}},
      {"Edit", "",
       {standard(MenuRole::undo), standard(MenuRole::redo), standard(MenuRole::separator), standard(MenuRole::cut),
        standard(MenuRole::copy), standard(MenuRole::paste), standard(MenuRole::select_all)}},
      {"Window", "window", {standard(MenuRole::minimize), standard(MenuRole::maximize), standard(MenuRole::close_window)}},
      {"Help", "help", {standard(MenuRole::about)}},
  };
  return menu;
}

void on_menu_event(std::string_view id, const Emit& emit, bool page_gone, const std::function<void()>& exit_now) {
  // Any id other than quit_id is ignored.
  if (id != quit_id) return;
  // If the page is gone but no exit_now was given, the quit event is still emitted.
  if (page_gone && exit_now) {
    exit_now();
    return;
  }
  // A failed delivery is only logged; the program keeps running.
  emit(quit_event, nullptr, [](std::string error) {
    log::error(log::lib_target, "could not ask the window about quitting: " + error);
  });
}

}  // namespace qf::menu
