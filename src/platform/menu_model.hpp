#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The application menu as data: submenus of items, each either a standard item of a role (its label
// and action are the toolkit's) or the one custom item, identified by id.
namespace qf::platform {

enum class MenuRole { custom, close_window, undo, redo, separator, cut, copy, paste, select_all, minimize, maximize, about };

struct MenuItem {
  MenuRole role;
  std::string id;                          // custom items only
  std::string text;                        // custom items only
  bool enabled = true;
  std::optional<std::string> accelerator;  // custom items only, e.g. "CmdOrCtrl+Q"
};

struct Submenu {
  std::string text;
  std::string id;  // "" when none
  std::vector<MenuItem> items;
};

struct AboutInfo {
  std::string name;
  std::string version;
  std::vector<std::string> authors;
  std::optional<std::string> legal_notice;
};

struct MenuModel {
  std::vector<Submenu> submenus;
  AboutInfo about;
};

// The shortcut of a standard item, in the accelerator form of custom items. Most are shown only: the
// page's editor (or the window manager, for Alt+F4) handles their keys. Minimize is the toolkit's own
// action, so its key is bound to the item.
struct StandardShortcut {
  std::string_view accelerator;
  bool bound = false;
};

constexpr std::optional<StandardShortcut> standard_shortcut(MenuRole role) {
  switch (role) {
    case MenuRole::close_window: return StandardShortcut{"Alt+F4"};
    case MenuRole::undo: return StandardShortcut{"Ctrl+Z"};
    case MenuRole::redo: return StandardShortcut{"Ctrl+Y"};
    case MenuRole::cut: return StandardShortcut{"Ctrl+X"};
    case MenuRole::copy: return StandardShortcut{"Ctrl+C"};
    case MenuRole::paste: return StandardShortcut{"Ctrl+V"};
    case MenuRole::select_all: return StandardShortcut{"Ctrl+A"};
    case MenuRole::minimize: return StandardShortcut{"Ctrl+M", true};
    default: return std::nullopt;
  }
}

}  // namespace qf::platform
