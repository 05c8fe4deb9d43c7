#pragma once
#include <functional>
#include <string_view>

#include "platform/menu_model.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

// The menu model as a GTK menu bar. Standard items act on the window (close, minimize, maximize), on
// the web view through its editing commands (undo, redo, cut, copy, paste, select all) or show the About
// dialog. Only custom items with an accelerator get one (Ctrl+Q for Quit): Edit shortcuts stay with the
// page's editor, which would otherwise lose undo and redo to the menu.
namespace qf::platform {

GtkWidget* build_menu_bar(const MenuModel& model, GtkWindow* window, WebKitWebView* view,
                          std::function<void(std::string_view id)> on_custom_item);

}  // namespace qf::platform
