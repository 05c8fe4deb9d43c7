#include "last_script/last_script_store.hpp"

#include <nlohmann/json.hpp>

#include "files/read_script.hpp"
#include "text/utf8.hpp"
#include "files/write_atomic.hpp"
#include "text/json_parse.hpp"

namespace qf::last_script {
namespace {

// Unicode White_Space, as a trim would remove it.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool only_white_space(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > s.size()) return false;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (!is_white_space(c)) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> read(const std::filesystem::path& file) {
  auto text = files::read_text(file);
  if (!text) return std::nullopt;
  const auto parsed = text::parse_json(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  const auto it = doc.find("path");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  std::string path = it->get<std::string>();
  if (only_white_space(path)) return std::nullopt;
  return std::filesystem::path(std::move(path));
}

std::expected<void, files::IoError> write(const std::filesystem::path& file, const std::optional<std::string>& path) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  if (path && !text::is_valid_utf8(*path))
    return std::unexpected(files::IoError::program(files::ErrorKind::InvalidData, "path is not valid UTF-8"));
  doc["path"] = path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json(nullptr);
  return files::write_atomic(file, doc.dump());
}

}  // namespace qf::last_script
