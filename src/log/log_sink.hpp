#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The process-wide destination of log lines: the log file (once installed), then standard error.
namespace qf::log::sink {

// Creates the folder with its missing parents (mode 0777 before the umask) and opens the log file
// in it, starting it afresh when it is already full. Called once, when the application is built.
std::expected<void, std::string> install(const std::filesystem::path& folder, std::string_view file_name);

// Writes one formatted line to the file (when installed) and then to standard error. Safe from
// any thread: the lines of concurrent records never interleave. A failed file write is reported
// on standard error and the line is lost for the file.
void write_line(std::string_view line) noexcept;

}  // namespace qf::log::sink
