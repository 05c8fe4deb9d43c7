#pragma once
#include <optional>
#include <string>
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

}  // namespace qf::platform
