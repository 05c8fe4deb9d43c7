#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The process-wide destination of log lines: the log file (once installed), then standard error.
namespace qf::log::sink {

// Why the log could not be installed: the technical line, and for a folder that could not be made,
// that folder and the system's error number (0 for a log file that could not be opened).
struct InstallError {
  std::string message;
  std::filesystem::path folder;
  int code = 0;
};

// Creates the folder with its missing parents (mode 0777 before the umask) and opens the log file
// in it, starting it afresh when it is already full. Called once, when the application is built.
std::expected<void, InstallError> install(const std::filesystem::path& folder, std::string_view file_name);

// Writes one formatted line to the file (when installed) and then to standard error. Safe from
// any thread: the lines of concurrent records never interleave. A failed file write is reported
// on standard error and the line is lost for the file.
void write_line(std::string_view line) noexcept;

}  // namespace qf::log::sink
