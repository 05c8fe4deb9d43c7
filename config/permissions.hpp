#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the page may call of the framework commands ("plugin:<namespace>|<command>"): one capability for
// the window "main" showing our own origin, 102 granted commands, and the opener's address scope.
// The program's own commands are not in here; they reach the dispatcher without a grant.
namespace qf::config {

// Where the calling page comes from: our own origin, or anything else.
enum class Origin { local, remote };

struct CommandGrant {
  Origin context = Origin::local;
  std::vector<std::string> windows;   // glob patterns over the calling window's label
  std::vector<std::string> webviews;  // glob patterns over the calling web view's label
  std::optional<std::uint64_t> scope; // command scope, by reference
};

struct UrlScope {
  std::vector<std::string> allow;  // glob patterns over the whole address
  std::vector<std::string> deny;
};

// Every granted key, in ascending order ("plugin:app|bundle_type", ...).
std::span<const std::string_view> granted_keys();

// The grants of a key that admit a call from this window, web view and origin; empty when refused.
// Program commands (no "plugin:" prefix) are never looked up here.
std::vector<CommandGrant> admit(std::string_view key, std::string_view window_label,
                                std::string_view webview_label, Origin origin);

// The opener's address scope (scope reference 1), hosts taken from the build settings.
const UrlScope& opener_scope();

// Whole-string, case-sensitive glob: "*" any run (slashes included), "?" one character,
// "[...]" a set ("[!...]" its complement). "[?]" therefore matches a literal question mark.
bool glob_match(std::string_view pattern, std::string_view text) noexcept;

// True when the address may be handed to the system's browser: no deny entry matches, an allow entry does.
bool opener_admits(const UrlScope& scope, std::string_view url) noexcept;

// A literal text as a glob pattern matching only itself (for hosts coming from build settings).
std::string glob_escape(std::string_view literal);

}  // namespace qf::config
