/*
 * Checks the names of copies and writes each copy under the first free name of a numbered series.
 * copy_stem accepts only a plain name, as judged by plain, that ends in ".fountain", and answers
 * the part before it. write_new starts the ".fountain" series at 1. write_numbered maps each
 * attempt to a name and hands them to publish_new as private files. The count it passes keeps the
 * numbers at or below last_copy_number.
 */
#include "copies/copy_names.hpp"

#include "files/write_atomic.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace qf::copies {
namespace {

constexpr std::string_view kExtension = ".fountain";

bool refused_character(char32_t c) {
  // Refuses C0 controls, DEL, the C1 range and both path separators.
  return c <= 0x1F || c == '/' || c == '\\' || (c >= 0x7F && c <= 0x9F);
}

bool plain(std::string_view name) {
  if (name.empty() || name.front() == '.' || text::trim_white_space(name) != name) return false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = text::utf8_sequence_length(name.substr(i));
    // A length of 0 marks bytes that are not valid UTF-8, and the name is refused.
    if (length == 0 || refused_character(text::decode_sequence(name.substr(i, length)))) return false;
    i += length;
  }
  // A last check that std::filesystem takes the whole string as one file name.
  return std::filesystem::path(std::string(name)).filename() == std::string(name);
}

}  // namespace

std::expected<std::string, std::string> copy_stem(std::string_view name) {
  if (!plain(name)) return std::unexpected(std::string(plain_name_message));
  // The extension is matched in any case: "Act.FOUNTAIN" gives the stem "Act".
  if (name.size() <= kExtension.size() || !text::ends_with_ignoring_ascii_case(name, kExtension))
    return std::unexpected(std::string(fountain_name_message));
  return std::string(name.substr(0, name.size() - kExtension.size()));
}

std::expected<std::filesystem::path, files::IoError> write_new(const std::filesystem::path& folder,
                                                                std::string_view stem, std::string_view text) {
  return write_numbered(folder, stem, kExtension, 1, text);
}

std::expected<std::filesystem::path, files::IoError> write_numbered(const std::filesystem::path& folder,
                                                                     std::string_view stem, std::string_view extension,
                                                                     int first, std::string_view text) {
  // The copy appears only whole: a crash while it is written leaves no copy (and no empty file) under
  // any of the series' names.
  const auto name_at = [&](int i) {
    // name_at(1) is number first. With first = 1, the attempts give "stem.fountain", "stem
    // 2.fountain" and so on.
    const int n = first + i - 1;
    return std::string(stem) + (n == 1 ? "" : " " + std::to_string(n)) + std::string(extension);
  };
  // With first = 3 the count is 997, covering numbers 3 through 999.
  return files::publish_new(folder, name_at, last_copy_number - first + 1, text, files::Privacy::Private,
                            files::IoError::program(files::ErrorKind::AlreadyExists, "too many copies with that name"));
}

}  // namespace qf::copies
