/*
 * Splits a path's text at '/' into components, dropping empty and "." parts, and joins them back
 * into a key, so two paths are lexically equal exactly when their keys match.
 */
#include "recent/path_equality.hpp"

#include <algorithm>

namespace qf::recent {

LexicalPath lexical_components(const std::filesystem::path& path) {
  const std::string& text = path.native();
  LexicalPath out;
  out.absolute = text.starts_with('/');
  out.leading_current = text == "." || text.starts_with("./");
  std::size_t i = 0;
  while (i < text.size()) {
    // For "a//b/", find gives npos after the last '/', which is clamped to the size; the parts are
    // "a" and "b".
    const std::size_t end = std::min(text.find('/', i), text.size());
    std::string part = text.substr(i, end - i);
    if (!part.empty() && part != ".") out.parts.push_back(std::move(part));
    i = end + 1;
  }
  return out;
}

std::string lexical_key(const std::filesystem::path& path) {
  const LexicalPath lp = lexical_components(path);
  // "./x/" gives "./x", "/a/./b" gives "/a/b", and "." alone gives ".".
  std::string key = lp.absolute ? "/" : lp.leading_current ? "." : "";
  for (std::size_t k = 0; k < lp.parts.size(); ++k) {
    if (k > 0 || lp.leading_current) key += '/';
    key += lp.parts[k];
  }
  return key;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return lexical_key(a) == lexical_key(b);
}

}  // namespace qf::recent
