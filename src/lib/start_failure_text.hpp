#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// What the dialog of a failed start says to the writer. The technical line goes to standard error;
// the dialog says what could not be made, where, and what the writer can do about it.
namespace qf::lib {

// A folder of the program that could not be made: `what` names it ("its log folder"), `where` is
// the folder, `code` the system's error number (errno) that refused it.
std::string folder_not_made_text(std::string_view product, std::string_view what, const std::filesystem::path& where,
                                 int code);

// The log file in `folder` could not be opened.
std::string log_file_not_opened_text(std::string_view product, const std::filesystem::path& folder);

// No home folder is known, so there is nowhere to keep the program's data.
std::string no_home_folder_text(std::string_view product);

// Any other failure: the writer's sentence with the technical reason beside it.
std::string other_start_failure_text(std::string_view product, std::string_view reason);

}  // namespace qf::lib
