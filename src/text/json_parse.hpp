#pragma once
#include <cstddef>
#include <expected>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The one way the native core parses JSON that comes from outside (the page's calls, the data files; the
// web service's answers later): a document nested deeper than a fixed, generous depth is refused before
// it is built (deep trees cost stack in every recursive walk: copy, compare, dump), a NUL byte anywhere
// makes the text invalid (the parser would otherwise stop there and ignore the rest), and every string
// is moved into the tree, never copied.
namespace qf::text {

inline constexpr std::size_t max_json_depth = 512;

struct JsonFault {
  enum class Kind { invalid, too_deep };
  Kind kind = Kind::invalid;
  // For too_deep: the top-level key under which the nesting went too deep (empty when the document
  // itself is not an object).
  std::string key;
};

std::expected<nlohmann::json, JsonFault> parse_json(std::string_view text);

// The JSON pointers (RFC 6901, "" for the document itself) of the objects in which a member was named
// more than once. The tree keeps the last value; records whose members may not repeat look here.
using RepeatedMembers = std::set<std::string>;
std::expected<nlohmann::json, JsonFault> parse_json(std::string_view text, RepeatedMembers& repeated);

// The pointer of a member of the object at `parent` ("~" and "/" escaped as RFC 6901 says).
std::string member_pointer(std::string_view parent, std::string_view key);

// "nested deeper than 512 levels"
std::string too_deep_reason();

}  // namespace qf::text
