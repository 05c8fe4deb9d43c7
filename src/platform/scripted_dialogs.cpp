/*
 * Answers dialogs from a test's script file instead of showing them. Each dialog takes the next
 * unused line of the answers file, waits if the line asks, checks the line's kind, and appends
 * what it was asked and the answer to a transcript when one is set. The line counter is shared
 * under a mutex, so dialogs from several workers each take a different line.
 */
#include "platform/scripted_dialogs.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "log/log.hpp"

namespace qf::platform {

using json = nlohmann::json;

struct ScriptedDialogs::Answer {
  json value;  // null when cancelled
  // Set by "uri": true; the answer string is then a location with no local path.
  bool uri = false;
};

ScriptedDialogs::ScriptedDialogs(std::filesystem::path answers, std::filesystem::path transcript)
    : answers_(std::move(answers)), transcript_(std::move(transcript)) {}

std::unique_ptr<Dialogs> ScriptedDialogs::from_environment() {
#ifdef QF_TEST_HOOKS
  const char* answers = std::getenv("QF_TEST_DIALOGS");
  // An empty QF_TEST_DIALOGS counts as unset; without QF_TEST_DIALOG_LOG the transcript path is
  // empty and nothing is written.
  if (!answers || !*answers) return nullptr;
  const char* transcript = std::getenv("QF_TEST_DIALOG_LOG");
  return std::make_unique<ScriptedDialogs>(answers, transcript ? transcript : "");
#else
  return nullptr;
#endif
}

ScriptedDialogs::Answer ScriptedDialogs::next(const char* kind) {
  json line;
  {
    // The whole file is read again under the lock, so lines appended meanwhile are seen and each
    // line is taken once.
    std::lock_guard guard(lock_);
    std::ifstream file(answers_);
    std::string text;
    std::size_t index = 0;
    while (std::getline(file, text)) {
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      // used_ counts non-blank lines taken; a line that does not parse is still taken and answers
      // as cancelled. With no line left, used_ stays put, so a line appended later answers the
      // next dialog.
      if (index++ == used_) {
        line = json::parse(text, nullptr, false);
        ++used_;
        break;
      }
    }
  }
  if (!line.is_object()) return {};
  // The wait happens after the lock is let go, so other dialogs are not held up.
  if (auto delay = line.find("delayMs"); delay != line.end() && delay->is_number_unsigned())
    std::this_thread::sleep_for(std::chrono::milliseconds(delay->get<std::uint64_t>()));
  // A line for another kind is still used up.
  if (auto expect = line.find("expect"); expect != line.end() && *expect != kind) {
    log::warn(log::lib_target, std::string("scripted dialog: a ") + kind + " dialog got an answer for another kind");
    return {};
  }
  return {line.value("answer", json(nullptr)), line.value("uri", false)};
}

namespace {

json filters_json(const std::vector<FileFilter>& filters) {
  json out = json::array();
  for (const auto& f : filters) out.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return out;
}

void append(const std::filesystem::path& transcript, const json& line) {
  if (transcript.empty()) return;
  // Invalid UTF-8 in a title or path is replaced rather than making dump throw.
  std::ofstream(transcript, std::ios::app) << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

std::optional<ChosenLocation> location(const json& answer, bool uri) {
  if (!answer.is_string()) return std::nullopt;
  ChosenLocation chosen;
  if (uri) {
    chosen.uri = answer.get<std::string>();
  } else {
    chosen.path = std::filesystem::path(answer.get<std::string>());
    chosen.uri = "file://" + answer.get<std::string>();
  }
  return chosen;
}

}  // namespace

std::optional<ChosenLocation> ScriptedDialogs::open_file(const OpenDialogRequest& request) {
  auto answer = next("open");
  append(transcript_, {{"dialog", "open"}, {"title", request.title ? json(*request.title) : json(nullptr)},
                       {"filters", filters_json(request.filters)}, {"answer", answer.value}});
  return location(answer.value, answer.uri);
}

std::optional<ChosenLocation> ScriptedDialogs::save_file(const SaveDialogRequest& request) {
  auto answer = next("save");
  append(transcript_, {{"dialog", "save"}, {"title", request.title ? json(*request.title) : json(nullptr)},
                       {"filters", filters_json(request.filters)}, {"suggestedName", request.suggested_name},
                       {"folder", request.folder ? json(request.folder->string()) : json(nullptr)},
                       {"answer", answer.value}});
  return location(answer.value, answer.uri);
}

bool ScriptedDialogs::message(const MessageRequest& request) {
  auto answer = next("message");
  append(transcript_, {{"dialog", "message"}, {"title", request.title}, {"text", request.text},
                       {"warning", request.warning}, {"okLabel", request.ok_label},
                       {"cancelLabel", request.cancel_label}, {"answer", answer.value}});
  // Only a boolean true confirms; null, false or any other value answers false.
  return answer.value.is_boolean() && answer.value.get<bool>();
}

}  // namespace qf::platform
