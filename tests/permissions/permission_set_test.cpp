/*
 * Tests the permission set granted to the app's windows. granted_keys lists every allowed key, of
 * the form "plugin:<namespace>|<command>", in sorted order. admit returns the grants for a key
 * requested by a window label from an origin, and returns an empty list when it refuses.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/permissions.hpp"

namespace {

using qf::config::admit;
using qf::config::Origin;

// Wraps admit with window "main" and a local origin by default, and passes "main" as the third
// argument, so each row only varies the key. A nonempty grant list counts as admitted.
bool admitted(const char* key, const char* window = "main", Origin origin = Origin::local) {
  return !admit(key, window, "main", origin).empty();
}

TEST(PermissionSet, GrantsOneHundredAndThreeKeysByNamespace) {
  auto keys = qf::config::granted_keys();
  ASSERT_EQ(keys.size(), 103u);
  std::map<std::string, int> per_namespace;
  for (auto key : keys) {
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    // The namespace is the text between "plugin:" (7 characters) and '|'; for example,
    // "plugin:window|set_title" counts under "window".
    per_namespace[std::string(key.substr(7, key.find('|') - 7))]++;
  }
  const std::map<std::string, int> expected = {
      {"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8}, {"resources", 1}, {"tray", 12},
      {"webview", 4}, {"window", 30}, {"dialog", 1}, {"log", 1}, {"opener", 1}, {"process", 1}, {"updater", 5}};
  EXPECT_EQ(per_namespace, expected);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(PermissionSet, AdmitsAndRefuses) {
  struct Case {
    const char* key;
    bool admitted;
  };
  // Keys must match exactly: "Window" with a capital letter or a trailing space is refused.
  // Namespaces with no entry in the set (fs, shell) are refused too, and so is a bare command
  // name.
  const Case cases[] = {
      {"plugin:process|restart", true},       {"plugin:process|exit", false},
      {"plugin:dialog|message", true},        {"plugin:dialog|open", false},
      {"plugin:dialog|save", false},          {"plugin:opener|open_url", true},
      {"plugin:opener|open_path", false},     {"plugin:opener|reveal_item_in_dir", false},
      {"plugin:window|set_title", true},      {"plugin:window|destroy", true},
      {"plugin:window|close", false},         {"plugin:window|set_size", false},
      {"plugin:window|create", false},        {"plugin:webview|create_webview_window", false},
      {"plugin:app|version", true},           {"plugin:app|exit", false},
      {"plugin:event|listen", true},          {"plugin:event|unlisten", true},
      {"plugin:log|log", true},               {"plugin:updater|check", true},
      {"plugin:updater|can_check", true},
      {"plugin:fs|read_file", false},         {"plugin:shell|execute", false},
      {"plugin:Window|set_title", false},     {"plugin:window|set_title ", false},
      {"save_file", false},  // program commands never go through the set
  };
  for (const auto& c : cases) EXPECT_EQ(admitted(c.key), c.admitted) << c.key;
}

// The window label is compared case-sensitively, and a remote origin is refused even for the main
// window.
TEST(PermissionSet, OnlyTheMainWindowOnOurOwnOrigin) {
  EXPECT_FALSE(admitted("plugin:window|set_title", "other"));
  EXPECT_FALSE(admitted("plugin:window|set_title", "Main"));
  EXPECT_FALSE(admitted("plugin:window|set_title", "main", Origin::remote));
  auto grants = admit("plugin:opener|open_url", "main", "main", Origin::local);
  ASSERT_EQ(grants.size(), 1u);
  // The open_url grant carries a scope value of 1, while the set_title grant carries none.
  EXPECT_EQ(grants[0].scope, 1u);
  EXPECT_FALSE(admit("plugin:window|set_title", "main", "main", Origin::local)[0].scope.has_value());
}

}  // namespace
