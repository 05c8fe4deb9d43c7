#pragma once
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/dialogs.hpp"

// Scripted dialog answers for end-to-end tests. Test builds only (QF_TEST_HOOKS): release builds never
// read the environment for this.
//
//   QF_TEST_DIALOGS=<file>      the answers, one JSON object per line, taken in order, one per dialog;
//                               the file is read again at every dialog, so a test may append lines while
//                               the program runs. Blank lines are skipped.
//   QF_TEST_DIALOG_LOG=<file>   optional: one JSON line per dialog shown, appended (what was asked, and
//                               the answer given).
//
// An answer line:
//   {"answer": "/abs/path/file.fountain"}   open or save dialog: that local file is chosen
//   {"answer": "sftp://host/x", "uri": true} open or save dialog: a location that is not a local file
//   {"answer": null}                        any dialog: cancelled (a message dialog answers false)
//   {"answer": true} / {"answer": false}    message dialog: the first (confirming) button, or not
// Optional keys of an answer line:
//   "expect": "open" | "save" | "message"   the kind of dialog this answer is for; another kind is
//                                           answered as cancelled and the mismatch logged
//   "delayMs": N                            the dialog stays "open" N ms before answering (the worker
//                                           waits, as it does for a writer)
// No line left: cancelled. The transcript line of a dialog:
//   {"dialog":"open","title":..,"filters":[{"name":..,"extensions":[..]}],"answer":..}
//   {"dialog":"save","title":..,"filters":[..],"suggestedName":..,"folder":..,"answer":..}
//                               ("folder": where the dialog starts, or null for the toolkit's own)
//   {"dialog":"message","title":..,"text":..,"warning":true,"okLabel":..,"cancelLabel":..,"answer":..}
namespace qf::platform {

class ScriptedDialogs final : public Dialogs {
 public:
  ScriptedDialogs(std::filesystem::path answers, std::filesystem::path transcript);

  // The scripted dialogs when this is a test build and QF_TEST_DIALOGS is set; nullptr otherwise.
  static std::unique_ptr<Dialogs> from_environment();

  std::optional<ChosenLocation> open_file(const OpenDialogRequest& request) override;
  std::optional<ChosenLocation> save_file(const SaveDialogRequest& request) override;
  bool message(const MessageRequest& request) override;

 private:
  struct Answer;
  Answer next(const char* kind);

  std::filesystem::path answers_;
  std::filesystem::path transcript_;
  std::mutex lock_;
  std::size_t used_ = 0;
};

}  // namespace qf::platform
