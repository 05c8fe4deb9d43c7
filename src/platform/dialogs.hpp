#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Native file and message dialogs. Every call blocks the calling worker thread until the writer
// answers; the GTK form marshals the dialog to the main thread. Never call from the main thread.
namespace qf::platform {

struct FileFilter {
  std::string name;                     // e.g. "Fountain screenplay"
  std::vector<std::string> extensions;  // without the dot, e.g. {"fountain"}
};

struct OpenDialogRequest {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
};

struct SaveDialogRequest {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::string suggested_name;  // proposed file name (no folder)
  std::optional<std::filesystem::path> folder;  // where the dialog starts; the toolkit's choice when none
};

// What a save or open dialog chose. A location that is not a local file (e.g. a remote URI) has no path.
struct ChosenLocation {
  std::optional<std::filesystem::path> path;
  std::string uri;
};

struct MessageRequest {
  std::string title;
  std::string text;
  bool warning = true;
  std::string ok_label;      // the confirming button, e.g. "Replace"
  std::string cancel_label;  // e.g. "Cancel"
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // None when cancelled.
  virtual std::optional<ChosenLocation> open_file(const OpenDialogRequest& request) = 0;
  // None when cancelled. Every save dialog asks before overwriting an existing file.
  virtual std::optional<ChosenLocation> save_file(const SaveDialogRequest& request) = 0;
  // True only when the confirming (first) button was pressed.
  virtual bool message(const MessageRequest& request) = 0;
};

}  // namespace qf::platform
