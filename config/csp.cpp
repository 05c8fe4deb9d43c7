/*
 * Turns the configured directives plus a page's hash sources into the policy header text.
 */
#include "config/csp.hpp"

#include <sstream>

namespace qf::config {
namespace {

// Compares whole whitespace-separated tokens, so "'self'" matches only as a complete word.
bool has_source(const std::string& list, std::string_view source) {
  std::istringstream words(list);
  std::string word;
  while (words >> word) {
    if (word == source) return true;
  }
  return false;
}

void add_sources(CspDirectives& policy, const std::string& directive, std::span<const HashSource> sources,
                 HashKind kind) {
  std::string added;
  for (const auto& source : sources) {
    if (source.kind != kind) continue;
    added += " ";
    added += source.text;
  }
  // Returning before policy[directive] leaves a directive with no new sources untouched and does
  // not create an absent one. An absent directive that does get sources starts as "'self'".
  if (added.empty()) return;
  std::string& list = policy[directive];
  if (!has_source(list, "'self'")) list = list.empty() ? "'self'" : list + " 'self'";
  list += added;
}

}  // namespace

std::string compose_csp(const CspDirectives& directives, std::span<const HashSource> sources) {
  CspDirectives policy = directives;
  add_sources(policy, "script-src", sources, HashKind::Script);
  add_sources(policy, "style-src", sources, HashKind::Style);
  std::string text;
  // std::map iterates by name, so directives come out alphabetically, e.g. "base-uri 'self';
  // child-src blob:; ...".
  for (const auto& [name, list] : policy) {
    if (!text.empty()) text += "; ";
    text += name;
    text += " ";
    text += list;
  }
  return text;
}

}  // namespace qf::config
