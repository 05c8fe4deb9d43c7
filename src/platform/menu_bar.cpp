/*
 * Turns a MenuModel into a GTK menu bar. Each submenu becomes a top item with its own menu, and
 * each item becomes a mnemonic menu item whose activation calls activate with that item's
 * ItemAction. One MenuContext per bar carries the window, web view, custom-item callback and About
 * data for every item; the bar owns it, and each signal connection owns its ItemAction. All
 * accelerators share one group attached to the window, and standard shortcuts are either bound or
 * only shown.
 */
#include "platform/menu_bar.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace qf::platform {
namespace {

struct MenuContext {
  GtkWindow* window;
  WebKitWebView* view;
  std::function<void(std::string_view)> on_custom_item;
  AboutInfo about;
};

struct ItemAction {
  MenuContext* context;
  MenuRole role;
  std::string id;
};

// Mnemonic labels for the standard roles, where the underscore marks the access key. Custom and
// separator fall to the empty default, but build_menu_bar gives custom items their own text and
// never labels separators.
const char* standard_label(MenuRole role) {
  switch (role) {
    case MenuRole::close_window: return "C_lose Window";
    case MenuRole::undo: return "_Undo";
    case MenuRole::redo: return "_Redo";
    case MenuRole::cut: return "Cu_t";
    case MenuRole::copy: return "_Copy";
    case MenuRole::paste: return "_Paste";
    case MenuRole::select_all: return "Select _All";
    case MenuRole::minimize: return "_Minimize";
    case MenuRole::maximize: return "Ma_ximize";
    case MenuRole::about: return "_About";
    default: return "";
  }
}

void show_about(MenuContext& c) {
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(dialog);
  gtk_about_dialog_set_program_name(about, c.about.name.c_str());
  gtk_about_dialog_set_version(about, c.about.version.c_str());
  // GTK expects a null-terminated array, hence the trailing nullptr; the pointers borrow the
  // strings held in the context's AboutInfo.
  if (!c.about.authors.empty()) {
    std::vector<const gchar*> authors;
    for (const auto& a : c.about.authors) authors.push_back(a.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(about, authors.data());
  }
  if (c.about.legal_notice) gtk_about_dialog_set_copyright(about, c.about.legal_notice->c_str());
  gtk_about_dialog_set_logo_icon_name(about, nullptr);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), c.window);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Any response, including closing the dialog, destroys it, so each About opens a fresh dialog.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  // Not gtk_widget_show_all: that would also show the Credits and License buttons, which the dialog keeps
  // hidden while it has no credits and no licence to show.
  gtk_window_present(GTK_WINDOW(dialog));
}

void activate(ItemAction& a) {
  MenuContext& c = *a.context;
  // Editing commands need the web view; with a null view these items do nothing.
  auto edit = [&](const char* command) {
    if (c.view) webkit_web_view_execute_editing_command(c.view, command);
  };
  switch (a.role) {
    case MenuRole::custom: c.on_custom_item(a.id); break;
    // Closing goes through the window's close request, which the page may answer first.
    case MenuRole::close_window: gtk_window_close(c.window); break;
    case MenuRole::undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case MenuRole::redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case MenuRole::cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case MenuRole::copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case MenuRole::paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case MenuRole::select_all: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case MenuRole::minimize: gtk_window_iconify(c.window); break;
    // Toggles: a maximized window is restored, and any other window is maximized.
    case MenuRole::maximize:
      if (gtk_window_is_maximized(c.window)) gtk_window_unmaximize(c.window);
      else gtk_window_maximize(c.window);
      break;
    case MenuRole::about: show_about(c); break;
    case MenuRole::separator: break;
  }
}

// "CmdOrCtrl+Q" and the like; false when the text does not parse (the item then has none).
bool parse_accelerator(const std::string& text, guint& key, GdkModifierType& mods) {
  std::string gtk_form;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    // Each "+"-separated part except the last must be a modifier; the last is the key, copied as
    // written.
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus == std::string::npos) {
      gtk_form += part;
      break;
    }
    if (part == "CmdOrCtrl" || part == "Ctrl" || part == "Control") gtk_form += "<Control>";
    else if (part == "Shift") gtk_form += "<Shift>";
    else if (part == "Alt") gtk_form += "<Alt>";
    else return false;
    start = plus + 1;
  }
  // Lowercases a final capital that directly follows the only modifier. "CmdOrCtrl+Q" becomes
  // "<Control>Q", whose first ">" is at index 8 of 10, so it ends as "<Control>q". "Alt+F4" ends
  // in a digit and stays "<Alt>F4".
  if (gtk_form.size() > 0 && gtk_form.back() >= 'A' && gtk_form.back() <= 'Z' && gtk_form.find('>') == gtk_form.size() - 2)
    gtk_form.back() = static_cast<char>(gtk_form.back() - 'A' + 'a');
  gtk_accelerator_parse(gtk_form.c_str(), &key, &mods);
  // gtk_accelerator_parse sets key to 0 when it cannot parse the text, so 0 means the item gets no
  // accelerator.
  return key != 0;
}

}  // namespace

GtkWidget* build_menu_bar(const MenuModel& model, GtkWindow* window, WebKitWebView* view,
                          std::function<void(std::string_view)> on_custom_item) {
  auto* context = new MenuContext{window, view, std::move(on_custom_item), model.about};
  GtkWidget* bar = gtk_menu_bar_new();
  g_object_set_data_full(G_OBJECT(bar), "qf-menu-context", context,
                         +[](gpointer p) { delete static_cast<MenuContext*>(p); });
  // One group for the whole bar, so the accelerators of every submenu reach the window.
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accelerators);
  g_object_unref(accelerators);  // the window holds it

  for (const auto& sub : model.submenus) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(sub.text.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    for (const auto& item : sub.items) {
      if (item.role == MenuRole::separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        continue;
      }
      const char* label = item.role == MenuRole::custom ? item.text.c_str() : standard_label(item.role);
      GtkWidget* entry = gtk_menu_item_new_with_mnemonic(label);
      gtk_widget_set_sensitive(entry, item.enabled);
      if (item.role == MenuRole::custom) {
        gtk_widget_set_name(entry, item.id.c_str());
        guint key = 0;
        GdkModifierType mods{};
        if (item.accelerator && parse_accelerator(*item.accelerator, key, mods))
          gtk_widget_add_accelerator(entry, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
      } else if (const auto shortcut = standard_shortcut(item.role)) {
        guint key = 0;
        GdkModifierType mods{};
        if (parse_accelerator(std::string(shortcut->accelerator), key, mods)) {
          // Bound shortcuts go into the group and fire the item. The others are only drawn on the
          // item's label, so the key still reaches the page or the window manager.
          if (shortcut->bound)
            gtk_widget_add_accelerator(entry, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
          else
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), key, mods);
        }
      }
      // Freed by the closure's destroy notify when the handler is disconnected or the item is
      // destroyed.
      auto* action = new ItemAction{context, item.role, item.id};
      g_signal_connect_data(entry, "activate",
                            G_CALLBACK(+[](GtkMenuItem*, gpointer p) { activate(*static_cast<ItemAction*>(p)); }),
                            action, +[](gpointer p, GClosure*) { delete static_cast<ItemAction*>(p); },
                            GConnectFlags(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

}  // namespace qf::platform
