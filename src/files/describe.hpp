#pragma once
#include <string>
#include <string_view>

#include "files/io_error.hpp"

namespace qf::files {

enum class FileAction { Open, Save, Export };

std::string_view action_name(FileAction action) noexcept;

// The one sentence the writer sees for a failed open, save or export of the file with this
// display name. Logs the technical details (one warning line, target files) first.
std::string describe(FileAction action, std::string_view name, const IoError& error);

// The name between straight double quotes with quotes, backslashes and control characters
// escaped, as the log line shows it.
std::string quote_for_log(std::string_view name);

}  // namespace qf::files
