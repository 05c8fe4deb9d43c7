#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/dialogs.hpp"


// The native dialogs on GTK: each call hands the dialog to the main thread and blocks the calling
// worker until the writer answers. Called on the main thread itself it would wait for itself, so it
// refuses (logged) and answers as cancelled.
namespace qf::platform {

class Window;

class GtkDialogs final : public Dialogs {
 public:
  // parent: the window dialogs are shown over (may give nullptr); read on the main thread.
  explicit GtkDialogs(std::function<Window*()> parent) : parent_(std::move(parent)) {}
  std::optional<ChosenLocation> open_file(const OpenDialogRequest& request) override;
  std::optional<ChosenLocation> save_file(const SaveDialogRequest& request) override;
  bool message(const MessageRequest& request) override;

 private:
  std::function<Window*()> parent_;
};

// Tells the writer why the program cannot start, before it leaves: a message dialog with the reason
// under `headline`, answered before this returns (the scripted dialogs answer it in test builds that
// name a script). Called on the main thread while no main loop runs; shows nothing when no display
// can be opened.
void show_start_failure(const std::string& headline, const std::string& reason);

// The dialogs of this run: scripted answers in test builds that name a script (see
// scripted_dialogs.hpp), the GTK dialogs otherwise.
std::unique_ptr<Dialogs> make_dialogs(std::function<Window*()> parent);

}  // namespace qf::platform
