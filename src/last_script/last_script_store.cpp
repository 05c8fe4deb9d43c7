/*
 * Keeps one path in a small JSON file under "path" and reads it back. Reading gives nothing when
 * the file cannot be read or parsed, is not an object, or holds no usable path; writing replaces
 * the whole file atomically.
 */
#include "last_script/last_script_store.hpp"

#include <nlohmann/json.hpp>

#include "files/read_script.hpp"
#include "text/utf8.hpp"
#include "files/write_atomic.hpp"
#include "text/json_parse.hpp"

namespace qf::last_script {

std::optional<std::filesystem::path> read(const std::filesystem::path& file) {
  auto text = files::read_text(file);
  if (!text) return std::nullopt;
  const auto parsed = text::parse_json(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  const auto it = doc.find("path");
  // A null stored by write fails the string check, so it reads back as nothing.
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  std::string path = it->get<std::string>();
  if (text::only_white_space(path)) return std::nullopt;
  return std::filesystem::path(std::move(path));
}

std::expected<void, files::IoError> write(const std::filesystem::path& file, const std::optional<std::string>& path) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  // Checked first, so invalid text leaves the existing file untouched.
  if (path && !text::is_valid_utf8(*path))
    return std::unexpected(files::IoError::program(files::ErrorKind::InvalidData, "path is not valid UTF-8"));
  doc["path"] = path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json(nullptr);
  return files::write_atomic(file, doc.dump());
}

}  // namespace qf::last_script
