#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Lexical path equality: compared component by component, never as raw text and never on disk.
// Repeated separators, a trailing separator and "." components other than a leading one do not
// count; ".." stays, links are not resolved, letter case matters.
namespace qf::recent {

struct LexicalPath {
  bool absolute = false;
  bool leading_current = false;  // a relative path that begins with "."
  std::vector<std::string> parts;
};

LexicalPath lexical_components(const std::filesystem::path& path);

// A text that is equal for two paths exactly when the paths are equal.
std::string lexical_key(const std::filesystem::path& path);

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace qf::recent
