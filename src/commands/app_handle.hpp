#pragma once
#include <filesystem>
#include <functional>

#include "platform/dialogs.hpp"
#include "platform/opener.hpp"

// What a command receives as "the application": its dialogs, its opener, its folders and its exit.
// Built once by the shell; shared by reference with every command.
namespace qf {

struct AppHandle {
  platform::Dialogs& dialogs;
  platform::Opener& opener;
  std::filesystem::path data_dir;  // $XDG_DATA_HOME/com.quillframe.writer
  std::filesystem::path log_dir;   // data_dir / "logs"
  std::function<void(int)> request_exit;  // ends the run loop with this status (thread-safe)
};

}  // namespace qf
