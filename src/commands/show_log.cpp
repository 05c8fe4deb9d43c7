/*
 * Reveals the log file in the system file browser when it exists as a regular file. Otherwise it
 * creates the log folder and opens that instead.
 */
#include <sys/stat.h>

#include <system_error>

#include "commands/file_commands.hpp"
#include "config/app_identity.hpp"

namespace qf::commands {

CommandResult show_log(const AppHandle& app) {
  if (app.log_dir.empty()) return std::unexpected(std::string("The log folder is not known."));
  const std::filesystem::path file = app.log_dir / (std::string(config::package_name) + ".log");

  struct stat st{};
  // stat follows links, so a link to a regular file is revealed, while a folder or a missing file
  // falls through to opening the folder.
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (auto shown = app.opener.reveal_item(file); !shown) return std::unexpected(shown.error());
    return CommandValue(nullptr);
  }

  std::error_code error;
  std::filesystem::create_directories(app.log_dir, error);  // 0777 before the umask
  if (error) return std::unexpected(error.message());
  if (auto opened = app.opener.open_path(app.log_dir); !opened) return std::unexpected(opened.error());
  return CommandValue(nullptr);
}

}  // namespace qf::commands
