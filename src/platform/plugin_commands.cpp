/*
 * Answers the framework commands the page calls. handle checks the key against the product's
 * policy, takes a pending-call slot and ties it to the responder, parses the JSON arguments and
 * runs the handler found by key in the table. A handler either returns its reply at once or moves
 * the responder into work posted to a worker pool, which answers later; the slot is held until
 * that responder is gone. Download progress reaches the page through events posted to the main
 * thread, and a restart ends the program's helper processes before the program is executed again.
 */
#include "platform/plugin_commands.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "log/log.hpp"
#include "platform/main_thread.hpp"
#include "platform/minisign.hpp"
#include "platform/window.hpp"
#include "text/json_parse.hpp"
#include "text/utf8.hpp"

namespace qf::platform {
namespace {

using json = nlohmann::json;

// Nothing when args is not an object, the key is absent or its value is not a string; a number
// such as 5 is not turned into text.
std::optional<std::string> text_arg(const json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string bad_args(const std::string& key, const char* what) {
  return "invalid args `" + std::string(what) + "` for command `" + key + "`";
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence, and says so.
std::string cut(std::string text, std::size_t limit) {
  // Text at the limit comes back whole; longer text is cut to at most `limit` bytes and marked, so
  // the result can exceed `limit` by the marker's length.
  if (text.size() <= limit) return text;
  return std::string(text::utf8_prefix(text, limit)) + " [cut]";
}

}  // namespace

// Nothing when level or message is missing or of the wrong type, or when level lies outside 1..5.
std::optional<PageLogRecord> page_log_record(const json& args) {
  if (!args.is_object()) return std::nullopt;
  auto level = args.find("level");
  auto message = args.find("message");
  // The range is checked on the number as sent, before it is narrowed: 4294967301 is not 5.
  if (level == args.end() || !level->is_number_integer() || message == args.end() || !message->is_string())
    return std::nullopt;
  // A JSON integer is held as unsigned or signed, so each is read as its own type: -1 fails the
  // signed test, and 4294967301 fails the unsigned one rather than wrapping to 5.
  const bool in_range = level->is_number_unsigned()
                            ? level->get<std::uint64_t>() >= 1 && level->get<std::uint64_t>() <= 5
                            : level->get<std::int64_t>() >= 1 && level->get<std::int64_t>() <= 5;
  if (!in_range) return std::nullopt;
  // Only 1..5 reach here, so reading as int64 and narrowing to int loses nothing; the record's
  // level is 6 - l, so page level 4 (warn) becomes 2.
  const int l = static_cast<int>(level->get<std::int64_t>());
  std::string target = "webview";
  // An empty location counts as none and the target stays "webview"; "app.js" gives
  // "webview::app.js", with the location cut to 256 bytes.
  if (auto location = text_arg(args, "location"); location && !location->empty())
    target += "::" + cut(*location, 256);
  // The page counts 1 trace .. 5 error; the log facility counts 1 error .. 5 trace.
  return PageLogRecord{6 - l, std::move(target), cut(message->get<std::string>(), max_log_message)};
}

PluginCommands::PluginCommands(PluginFacilities facilities) : f_(std::move(facilities)) {
  std::error_code ec;
  // Read once from the link the kernel keeps for the running executable; on failure the path stays
  // empty, which makes a later restart refuse.
  program_path_ = std::filesystem::read_symlink("/proc/self/exe", ec);
  updater_ = std::make_unique<Updater>(f_.updater, program_path_);
}

// Checks run in order: policy, then slot, then argument size and JSON; each refusal answers at
// once and runs no handler.
void PluginCommands::handle(Call call) {
  const std::string& key = call.command;
  // The channel passes on only calls from the main window's own view showing our own origin.
  if (!f_.allows || !f_.allows(key)) {
    call.respond(Reply::error_of(key + " is not allowed."));
    return;
  }
  // A null slot means the shared limit is reached; the call is refused without queuing any work.
  auto slot = f_.pending.take();
  if (!slot) {
    call.respond(Reply::error_of(too_many_calls(key)));
    return;
  }
  // The slot is let go once the call is answered, now or by work that answers later.
  call.respond = CallResponder([slot = std::move(slot), inner = std::make_shared<CallResponder>(std::move(call.respond))](
                                   Reply reply) { (*inner)(std::move(reply)); });
  // An empty or non-text payload leaves args an empty object, so handlers see missing keys rather
  // than a parse error.
  json args = json::object();
  if (auto* text = std::get_if<JsonText>(&call.payload); text && !text->text.empty()) {
    // The size is checked on the raw text before parsing, so arguments over max_plugin_args (1
    // MiB) are never parsed.
    if (text->text.size() > max_plugin_args) {
      call.respond(Reply::error_of("The data sent with " + key + " is too large."));
      return;
    }
    auto parsed = text::parse_json(text->text);
    if (!parsed) {
      const auto& fault = parsed.error();
      // Invalid JSON, nesting too deep at the top, and nesting too deep under a named key each get
      // their own message.
      call.respond(Reply::error_of(fault.kind == text::JsonFault::Kind::invalid
                                       ? "The arguments of `" + key + "` are not valid JSON."
                                   : fault.key.empty()
                                       ? "The arguments of `" + key + "` are " + text::too_deep_reason() + "."
                                       : bad_args(key, fault.key.c_str()) + ": " + text::too_deep_reason()));
      return;
    }
    args = std::move(*parsed);
  }
  Reply reply = run(key, args, call.respond);
  // Only when `respond` still holds a responder is the returned reply sent; a handler that moved
  // it into queued work answers from there.
  if (call.respond) call.respond(std::move(reply));
}

// One entry per command key; run searches it in order, so a key listed twice would run only its
// first entry.
const PluginCommands::Entry PluginCommands::table[] = {
    {"plugin:event|listen", &PluginCommands::listen},
    {"plugin:event|unlisten", &PluginCommands::unlisten},
    {"plugin:window|set_title", &PluginCommands::set_title},
    {"plugin:window|destroy", &PluginCommands::destroy_window},
    {"plugin:dialog|message", &PluginCommands::message},
    {"plugin:log|log", &PluginCommands::write_log},
    {"plugin:app|version", &PluginCommands::version},
    {"plugin:opener|open_url", &PluginCommands::open_url},
    {"plugin:process|restart", &PluginCommands::restart},
    {"plugin:updater|check", &PluginCommands::update_check},
    {"plugin:updater|can_check", &PluginCommands::update_can_check},
    {"plugin:updater|download", &PluginCommands::update_download},
    {"plugin:updater|install", &PluginCommands::update_install},
    {"plugin:updater|download_and_install", &PluginCommands::update_download_and_install},
};

// A key that passed the policy but has no entry is answered as not available, naming the product.
Reply PluginCommands::run(const std::string& key, const json& args, CallResponder& respond) {
  for (const Entry& entry : table) {
    if (entry.key == key) return (this->*entry.run)(key, args, respond);
  }
  return Reply::error_of(key + " is not available in " + f_.product_name + ".");
}

// Answers with what events.listen returns for the event name; unlisten later takes that number as
// eventId.
Reply PluginCommands::listen(const std::string& key, const json& args, CallResponder&) {
  auto event = text_arg(args, "event");
  if (!event) return Reply::error_of(bad_args(key, "event"));
  return Reply::value_of(f_.events.listen(*event));
}

Reply PluginCommands::unlisten(const std::string& key, const json& args, CallResponder&) {
  auto id = args.is_object() ? args.find("eventId") : args.end();
  // eventId must be a non-negative integer; a negative number or a string is refused as bad args.
  if (id == args.end() || !id->is_number_unsigned()) return Reply::error_of(bad_args(key, "eventId"));
  f_.events.unlisten(id->get<std::uint64_t>());
  return Reply::value_of(nullptr);
}

Reply PluginCommands::set_title(const std::string& key, const json& args, CallResponder&) {
  auto title = text_arg(args, "title");
  if (!title) return Reply::error_of(bad_args(key, "title"));
  // The window comes from set_window; until then, or after destroy, renaming fails.
  if (!window_) return Reply::error_of("There is no window to rename.");
  window_->set_title(*title);
  return Reply::value_of(nullptr);
}

Reply PluginCommands::destroy_window(const std::string&, const json&, CallResponder& respond) {
  // With no window the call succeeds and does nothing.
  if (!window_) return Reply::value_of(nullptr);
  respond(Reply::value_of(nullptr));  // finished before the view goes away
  // window_ is cleared before destroy runs, so set_title and a second destroy then find no window.
  std::exchange(window_, nullptr)->destroy();
  return Reply::value_of(nullptr);
}

Reply PluginCommands::message(const std::string& key, const json& args, CallResponder& respond) {
  auto text = text_arg(args, "message");
  if (!text) return Reply::error_of(bad_args(key, "message"));
  // The title defaults to the product name and the labels to OK and Cancel; any kind but "info",
  // including none, makes a warning.
  MessageRequest request{text_arg(args, "title").value_or(f_.product_name), *text,
                         text_arg(args, "kind").value_or("warning") != "info",
                         text_arg(args, "okLabel").value_or("OK"), text_arg(args, "cancelLabel").value_or("Cancel")};
  auto& dialogs = f_.dialogs;
  // The dialog blocks a dialog worker, not the main thread, and its boolean answer is sent from
  // there; dialogs is bound to the object f_ refers to.
  bool queued = f_.dialog_workers.post([&dialogs, request = std::move(request), r = std::move(respond)]() mutable {
    r(Reply::value_of(dialogs.message(request)));
  });
  return queued ? Reply::value_of(nullptr) : Reply::error_of("The dialog could not be shown.");
}

Reply PluginCommands::write_log(const std::string& key, const json& args, CallResponder&) {
  auto record = page_log_record(args);
  if (!record) return Reply::error_of(bad_args(key, "level"));
  qf::log::write(static_cast<qf::log::Level>(record->level), record->target, record->message);
  return Reply::value_of(nullptr);
}

Reply PluginCommands::version(const std::string&, const json&, CallResponder&) {
  return Reply::value_of(f_.version);
}

Reply PluginCommands::open_url(const std::string& key, const json& args, CallResponder& respond) {
  auto url = text_arg(args, "url");
  if (!url) return Reply::error_of(bad_args(key, "url"));
  // Any non-null "with" names a program to open with and is refused, as is an address the may_open
  // policy rejects, or any address when no policy is given.
  bool names_program = args.contains("with") && !args["with"].is_null();
  if (names_program || !f_.may_open || !f_.may_open(*url)) return Reply::error_of("Not allowed to open url " + *url);
  auto& opener = f_.opener;
  // Opening runs on a worker; its error text, if any, becomes the answer.
  bool queued = f_.workers.post([&opener, url = *url, r = std::move(respond)]() mutable {
    auto opened = opener.open_url(url);
    r(opened ? Reply::value_of(nullptr) : Reply::error_of(opened.error()));
  });
  return queued ? Reply::value_of(nullptr) : Reply::error_of("The address could not be opened.");
}

Reply PluginCommands::restart(const std::string&, const json&, CallResponder& respond) {
  // Without the program's path no exec could follow, so the restart is refused before anything
  // changes.
  if (program_path_.empty()) return Reply::error_of("The program's path is not known; restart it by hand.");
  // The flag is read on the exit path, which then calls exec_program with program_path; the answer
  // goes out before exit is requested.
  restart_requested_ = true;
  respond(Reply::value_of(nullptr));
  f_.request_exit(0);
  return Reply::value_of(nullptr);
}

Reply PluginCommands::update_check(const std::string&, const json&, CallResponder& respond) {
  Updater& updater = *updater_;
  // The check runs on a worker: a failure answers its text, no update answers null, and a found
  // update answers an object whose rid the download and install steps take later.
  bool queued = f_.workers.post([&updater, r = std::move(respond)]() mutable {
    auto found = updater.check();
    if (!found) {
      qf::log::warn(qf::log::updater_target, "update check failed: " + found.error());
      r(Reply::error_of(found.error()));
      return;
    }
    if (!*found) {
      r(Reply::value_of(nullptr));
      return;
    }
    const UpdateOffer& offer = (*found)->offer;
    nlohmann::ordered_json answer;
    answer["rid"] = (*found)->id;
    answer["version"] = offer.version;
    answer["currentVersion"] = updater.settings().current_version;
    // Date and notes are sent as null when the offer carries none.
    answer["date"] = offer.date ? nlohmann::ordered_json(*offer.date) : nlohmann::ordered_json(nullptr);
    answer["body"] = offer.notes ? nlohmann::ordered_json(*offer.notes) : nlohmann::ordered_json(nullptr);
    r(Reply::value_of(std::move(answer)));
  });
  return queued ? Reply::value_of(nullptr) : Reply::error_of("The update check could not be started.");
}

// Whether this build carries a usable update key: without one a check is refused before any request,
// and the page says so instead of offering automatic checks.
Reply PluginCommands::update_can_check(const std::string&, const json&, CallResponder&) {
  // True only when the key in the settings yields a public key; a key that does not parse counts
  // as none.
  return Reply::value_of(minisign::public_key_from_file_base64(updater_->settings().public_key).has_value());
}

Reply PluginCommands::update_download(const std::string& key, const json& args, CallResponder& respond) {
  return run_update_step(UpdateStep::download, key, args, respond);
}

Reply PluginCommands::update_install(const std::string& key, const json& args, CallResponder& respond) {
  return run_update_step(UpdateStep::install, key, args, respond);
}

Reply PluginCommands::update_download_and_install(const std::string& key, const json& args, CallResponder& respond) {
  return run_update_step(UpdateStep::both, key, args, respond);
}

namespace {

// Hands a download's events to the page from the main thread. Progress chunks are added up and sent at
// most about every 50 ms, so a large package does not flood the page with one script per chunk.
class DownloadReporter {
 public:
  // The callbacks from events() capture this, so the reporter must outlive the download call that
  // uses them.
  DownloadReporter(PageEvents& events, std::uint64_t id) : events_(events), id_(id) {}

  DownloadEvents events() {
    return {
        .started = [this](std::optional<std::uint64_t> length) {
          // A length the server did not give is sent as null.
          send("Started", {{"contentLength", length ? json(*length) : json(nullptr)}});
        },
        .progress = [this](std::size_t chunk) {
          // Chunks are summed; the first is sent at once, as last_ starts at the clock's epoch.
          // Example: 16 KiB chunks every 10 ms reach the page as about 80 KiB every 50 ms.
          pending_ += chunk;
          auto now = std::chrono::steady_clock::now();
          if (now - last_ >= std::chrono::milliseconds(50)) flush(now);
        },
        .finished = [this] {
          // Any sum not yet sent goes out before Finished, so the chunks reported add up to all
          // that arrived.
          flush(std::chrono::steady_clock::now());
          send("Finished", nullptr);
        },
    };
  }

 private:
  void flush(std::chrono::steady_clock::time_point now) {
    last_ = now;
    // The time is reset even when there is nothing to send.
    if (pending_ == 0) return;
    send("Progress", {{"chunkLength", std::exchange(pending_, 0)}});
  }
  // The payload is built on the calling worker and moved into the main-thread task; events_ must
  // outlive that task.
  void send(const char* event, json data) {
    json payload = {{"id", id_}, {"event", event}, {"data", std::move(data)}};
    PageEvents& events = events_;
    post_to_main_thread([&events, payload = std::move(payload)] {
      events.emit(updater_download_event, payload);
    });
  }

  PageEvents& events_;
  std::uint64_t id_;
  std::uint64_t pending_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

Reply PluginCommands::run_update_step(UpdateStep step, const std::string& key, const json& args,
                                      CallResponder& respond) {
  auto rid = args.is_object() ? args.find("rid") : args.end();
  // rid must be a non-negative integer, the id a check answered with.
  if (rid == args.end() || !rid->is_number_unsigned()) return Reply::error_of(bad_args(key, "rid"));
  const std::uint64_t id = rid->get<std::uint64_t>();
  Updater& updater = *updater_;
  PageEvents& events = f_.events;
  bool queued = f_.workers.post([&updater, &events, step, id, r = std::move(respond)]() mutable {
    // The reporter lives on the worker's stack for the whole step, as its callbacks require;
    // install alone reports no download events.
    DownloadReporter reporter(events, id);
    std::expected<void, std::string> done;
    switch (step) {
      case UpdateStep::download: done = updater.download(id, reporter.events()); break;
      case UpdateStep::install: done = updater.install(id); break;
      case UpdateStep::both: done = updater.download_and_install(id, reporter.events()); break;
    }
    // Failures are logged and answered with their text; success answers null.
    if (!done) qf::log::warn(qf::log::updater_target, "update failed: " + done.error());
    r(done ? Reply::value_of(nullptr) : Reply::error_of(done.error()));
  });
  return queued ? Reply::value_of(nullptr) : Reply::error_of("The update could not be started.");
}

namespace {

// This process's children (the web view's helper processes), from /proc.
std::vector<pid_t> own_children() {
  std::vector<pid_t> children;
  std::error_code ec;
  // Each thread's children file lists the children that thread started, so reading every thread
  // finds helpers started from any of them; when /proc cannot be read the list is empty.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream list(task.path() / "children");
    for (pid_t pid; list >> pid;) children.push_back(pid);
  }
  return children;
}

// Ends the helper processes and waits for them (at most about a second), so that the program started
// in this process's place does not inherit them as zombies.
void end_children() {
  auto children = own_children();
  // All are signalled first, so they end in parallel under one deadline.
  for (pid_t pid : children) kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (pid_t pid : children) {
    // waitpid returns 0 while the child still runs; it is polled every 10 ms until reaped or until
    // the shared one-second deadline passes, after which each remaining child gets one more
    // non-blocking check.
    while (waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void exec_program(const std::filesystem::path& program) {
  end_children();
  std::string path = program.string();
  // The program gets only its path as argv[0], with no other arguments.
  char* argv[] = {path.data(), nullptr};
  execv(path.c_str(), argv);
  // execv returns only on failure; _Exit then ends without running exit handlers or destructors,
  // as the normal exit path already ran.
  std::fprintf(stderr, "could not start %s again\n", path.c_str());
  std::_Exit(1);
}

}  // namespace qf::platform

