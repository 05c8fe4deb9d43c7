#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/io_error.hpp"

// Names of copies: {stem}.fountain, then {stem} 2.fountain … {stem} 999.fountain, each claimed by an
// exclusive link, so a copy never replaces a file and two copies made at once never share a name.
namespace qf::copies {

// The stem of a plain file name ending in ".fountain" (any case); or the refusal's message.
// Refused: empty, white space at either end, a leading ".", a control character (C0, DEL, C1), "/" or "\".
std::expected<std::string, std::string> copy_stem(std::string_view name);

// Writes the text into a new 0600 file under the first free name of the series in the folder; the path
// of the new file. The copy appears under its name only once its whole text is on disk.
std::expected<std::filesystem::path, files::IoError> write_new(const std::filesystem::path& folder,
                                                                std::string_view stem, std::string_view text);

// The same series with any extension, from number `first` on: 1 is "{stem}{extension}", n > 1 is
// "{stem} {n}{extension}", up to last_copy_number.
std::expected<std::filesystem::path, files::IoError> write_numbered(const std::filesystem::path& folder,
                                                                     std::string_view stem, std::string_view extension,
                                                                     int first, std::string_view text);

inline constexpr int last_copy_number = 999;
inline constexpr std::string_view plain_name_message = "A copy needs a plain file name.";
inline constexpr std::string_view fountain_name_message = "A copy is saved as a .fountain file.";

}  // namespace qf::copies
