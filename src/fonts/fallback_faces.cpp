#include "fonts/fallback_faces.hpp"

#include <random>
#include <set>

#include "fonts/font_file.hpp"
#include "text/utf8.hpp"

namespace qf::fonts {
namespace {

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

// The distinct characters of a UTF-8 text, in order of first appearance, at most `limit` of them.
std::expected<std::u32string, std::string> distinct_characters(std::string_view text, std::size_t limit) {
  if (!text::is_valid_utf8(text)) return std::unexpected("the characters are not UTF-8 text");
  std::u32string out;
  std::set<char32_t> seen;
  for (std::size_t i = 0; i < text.size() && out.size() < limit;) {
    const std::size_t n = text::utf8_sequence_length(text.substr(i));
    const char32_t c = text::decode_sequence(text.substr(i, n));
    i += n;
    if (seen.insert(c).second) out.push_back(c);
  }
  return out;
}

std::string random_token() {
  static thread_local std::mt19937_64 bits{std::random_device{}()};
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += hex[bits() & 15];
  return token;
}

}  // namespace

FallbackFaces::FallbackFaces(FaceFinder find) : find_(std::move(find)) {}

std::string FallbackFaces::token_for(const std::filesystem::path& file) {
  std::lock_guard guard(lock_);
  if (auto it = tokens_.find(file); it != tokens_.end()) return it->second;
  std::string token = random_token();
  tokens_.emplace(file, token);
  files_.emplace(token, file);
  return token;
}

std::expected<nlohmann::ordered_json, std::string> FallbackFaces::lookup(const nlohmann::json& wanted) {
  if (!wanted.is_object()) return std::unexpected("the characters must be given per style");
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  for (const auto& [name, text] : wanted.items()) {
    const auto style = face_style_named(name);
    if (!style) return std::unexpected("unknown font style: " + name);
    if (!text.is_string()) return std::unexpected("the characters of " + name + " must be text");
    auto characters = distinct_characters(text.get_ref<const std::string&>(), max_characters_per_style);
    if (!characters) return std::unexpected(characters.error());
    nlohmann::ordered_json faces = nlohmann::ordered_json::array();
    for (const auto& face : find_(*characters, *style)) {
      std::string covered;
      for (char32_t c : face.characters) covered += utf8_of(c);
      faces.push_back({{"font", token_for(face.file)}, {"index", face.index}, {"family", face.family}, {"characters", covered}});
    }
    answer[name] = std::move(faces);
  }
  return answer;
}

std::expected<std::vector<std::uint8_t>, std::string> FallbackFaces::file_bytes(std::string_view token) const {
  std::filesystem::path file;
  {
    std::lock_guard guard(lock_);
    auto it = files_.find(token);
    if (it == files_.end()) return std::unexpected("no such font");
    file = it->second;
  }
  return read_font_file(file);
}

}  // namespace qf::fonts
