#pragma once
#include <map>
#include <span>
#include <string>

#include "config/embedded_assets.hpp"

// The page's content security policy: directive name -> its sources as one text.
namespace qf::config {

using CspDirectives = std::map<std::string, std::string, std::less<>>;

// The policy of an HTML response: the configured directives, with the hash sources added to
// "script-src" (or "style-src") after "'self'", which is added once when missing. A directive
// that gets no sources is left as configured. Directives are joined by "; ".
std::string compose_csp(const CspDirectives& directives, std::span<const HashSource> sources);

}  // namespace qf::config
