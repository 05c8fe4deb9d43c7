/*
 * Decides which framework commands a page may call and which addresses the opener may hand to the
 * browser. The granted list is sorted once and searched by admit. admit builds a single grant
 * bound to the local origin and the window labelled "main", carrying the opener scope reference
 * for open_url. The opener scope is built once from the build settings' hosts, escaped so they
 * match only literally. opener_admits checks that scope through glob_match, whose bracket sets are
 * parsed by set_length and set_match.
 */
#include "config/permissions.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "build_settings.hpp"

namespace qf::config {
namespace {

// The capability's commands, by namespace. Everything of a namespace not listed is refused.
constexpr std::array<std::string_view, 103> kGranted = {
    // app (the default set)
    "plugin:app|bundle_type", "plugin:app|framework_version", "plugin:app|identifier", "plugin:app|name",
    "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // event
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // image
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    // menu
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
    "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // path
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // webview (the default set)
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    // window: the read-only queries, internal_toggle_maximize, and set_title and destroy
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|cursor_position", "plugin:window|destroy", "plugin:window|get_all_windows",
    "plugin:window|inner_position", "plugin:window|inner_size", "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top", "plugin:window|is_closable", "plugin:window|is_decorated",
    "plugin:window|is_enabled", "plugin:window|is_focused", "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable", "plugin:window|is_maximized", "plugin:window|is_minimizable",
    "plugin:window|is_minimized", "plugin:window|is_resizable", "plugin:window|is_visible",
    "plugin:window|monitor_from_point", "plugin:window|outer_position", "plugin:window|outer_size",
    "plugin:window|primary_monitor", "plugin:window|scale_factor", "plugin:window|scene_identifier",
    "plugin:window|set_title", "plugin:window|theme", "plugin:window|title",
    // dialog: the message dialog only
    "plugin:dialog|message",
    // log
    "plugin:log|log",
    // opener: open_url, under the address scope
    "plugin:opener|open_url",
    // process: restart, never exit
    "plugin:process|restart",
    // updater
    "plugin:updater|can_check", "plugin:updater|check", "plugin:updater|download",
    "plugin:updater|download_and_install", "plugin:updater|install",
};

constexpr std::string_view kMainWindow = "main";
// The reference number the open_url grant carries; opener_scope is the scope it refers to.
constexpr std::uint64_t kOpenerScope = 1;

// Sorted once on first call, with thread-safe static initialisation. admit relies on
// binary_search, which needs ascending order, so kGranted itself can stay grouped by namespace.
const std::array<std::string_view, 103>& sorted_keys() {
  static const auto keys = [] {
    auto copy = kGranted;
    std::sort(copy.begin(), copy.end());
    return copy;
  }();
  return keys;
}

// Tests whether c is in a set body given without its brackets; a leading '!' inverts the answer.
// "a-c" is a range only when a character follows the '-', so a trailing '-' is literal. With
// "!a-c", 'b' gives false and 'x' gives true.
bool set_match(std::string_view set, char c) {
  bool negate = !set.empty() && set.front() == '!';
  if (negate) set.remove_prefix(1);
  bool found = false;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (i + 2 < set.size() && set[i + 1] == '-') {
      if (c >= set[i] && c <= set[i + 2]) found = true;
      i += 2;
    } else if (set[i] == c) {
      found = true;
    }
  }
  return found != negate;
}

// Length of the "[...]" set starting at pattern[i] (0 when the bracket is not closed: a literal "[").
std::size_t set_length(std::string_view pattern, std::size_t i) {
  // Example: in "[?]x", j stops at index 2, the length is 3 and the body is "?". In "[]]" the
  // first ']' is a member, giving length 3 and body "]". "[ab" has no closing bracket and gives 0.
  std::size_t j = i + 1;
  if (j < pattern.size() && pattern[j] == '!') ++j;
  if (j < pattern.size() && pattern[j] == ']') ++j;  // a leading "]" is a member
  while (j < pattern.size() && pattern[j] != ']') ++j;
  return j < pattern.size() ? j - i + 1 : 0;
}

}  // namespace

std::span<const std::string_view> granted_keys() { return sorted_keys(); }

// Refusals are an empty vector: an unknown key, a remote origin, or a window label other than
// "main". The grant lists no web view patterns, so only the window label decides. For example,
// "plugin:window|set_title" from "main" yields one grant with no scope, and
// "plugin:opener|open_url" gets scope 1.
std::vector<CommandGrant> admit(std::string_view key, std::string_view window_label, std::string_view webview_label,
                                Origin origin) {
  const auto& keys = sorted_keys();
  if (!std::binary_search(keys.begin(), keys.end(), key)) return {};
  CommandGrant grant{Origin::local, {std::string(kMainWindow)}, {}, std::nullopt};
  if (key == "plugin:opener|open_url") grant.scope = kOpenerScope;
  if (grant.context != origin) return {};
  bool window_ok = std::any_of(grant.windows.begin(), grant.windows.end(),
                               [&](const std::string& p) { return glob_match(p, window_label); });
  bool webview_ok = std::any_of(grant.webviews.begin(), grant.webviews.end(),
                                [&](const std::string& p) { return glob_match(p, webview_label); });
  if (!window_ok && !webview_ok) return {};
  return {grant};
}

// Wraps each of * ? [ ] in brackets, so "a*b" becomes "a[*]b" and "]" becomes "[]]", which
// set_length reads as a set holding ']'.
std::string glob_escape(std::string_view literal) {
  std::string out;
  for (char c : literal) {
    if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

const UrlScope& opener_scope() {
  static const UrlScope scope = [] {
    // Keeps the scheme and host: the text up to the first '/' after "://", or the whole text when
    // there is none, so any path in the setting is dropped.
    auto origin_of = [](std::string_view url) {
      // The build settings give whole addresses; the scope is built from their scheme and host.
      auto scheme_end = url.find("://");
      auto host_end = url.find('/', scheme_end == std::string_view::npos ? 0 : scheme_end + 3);
      return glob_escape(url.substr(0, host_end));
    };
    const std::string site = origin_of(build::site_base_url);
    const std::string other = origin_of(build::other_site_url);
    UrlScope s;
    // Exact paths plus "[?]*" variants that admit the same path followed by a query string.
    // build::fountain_syntax_url is escaped whole, so only that exact address matches.
    s.allow = {
        site + "/signup",
        site + "/signup[?]*",
        site + "/for/writer",
        site + "/for/writer[?]*",
        glob_escape(build::fountain_syntax_url),
        other + "/",
        other + "/[?]*",
        // The cast sheet links to the site's home page.
        site + "/home",
    };
    // Deny entries are checked first in opener_admits, so a site address whose path begins with
    // "/link" is refused even when an allow entry would match.
    s.deny = {site + "/link*"};
    return s;
  }();
  return scope;
}

bool glob_match(std::string_view pattern, std::string_view text) noexcept {
  // Iterative matcher with one backtrack point for the last "*": linear in practice, no recursion.
  std::size_t p = 0, t = 0, star_p = std::string_view::npos, star_t = 0;
  // Example with "a*c" against "abxc": 'a' matches and '*' records p=1, t=1. 'c' then fails on 'b'
  // and on 'x', each time resuming with the star covering one more character. It finally matches
  // the last 'c' and reaches the pattern end.
  while (t < text.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == '*') {
        star_p = p++;
        star_t = t;
        continue;
      }
      if (pc == '?') {
        ++p, ++t;
        continue;
      }
      if (pc == '[') {
        // An unclosed '[' (length 0) matches only a literal '['. A set that fails to match falls
        // through to backtracking.
        if (std::size_t len = set_length(pattern, p); len != 0) {
          if (set_match(pattern.substr(p + 1, len - 2), text[t])) {
            p += len, ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p, ++t;
          continue;
        }
      } else if (pc == text[t]) {
        ++p, ++t;
        continue;
      }
    }
    // With no '*' seen there is nothing to retry, so the mismatch is final. Otherwise matching
    // restarts after the star, which now covers one more text character.
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match the empty rest, so "ab*" matches "ab", while "?" fails on empty text.
  return p == pattern.size();
}

// An empty allow list refuses every address.
bool opener_admits(const UrlScope& scope, std::string_view url) noexcept {
  for (const auto& pattern : scope.deny)
    if (glob_match(pattern, url)) return false;
  for (const auto& pattern : scope.allow)
    if (glob_match(pattern, url)) return true;
  return false;
}

}  // namespace qf::config
