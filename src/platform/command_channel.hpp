#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_scheme.hpp"
#include "platform/arrival_order.hpp"
#include "platform/command_call.hpp"
#include "platform/worker_runtime.hpp"

// The command channel: the page POSTs to its own origin,
//   quillframe://localhost/__ipc/<percent-encoded command name>
// with the JSON of the arguments as the body, or, for the export, the raw bytes
// ("Content-Type: application/octet-stream") with the "x-export-kind" and "x-export-name" headers.
// Bodies are read off the main thread (JSON into memory, raw bytes into a temporary file), stopping as
// soon as one passes the limit; the calls are then routed on the main thread in the order they arrived,
// so they take effect in the order the page sent them however large their bodies.
// Every answer is HTTP 200 with a JSON body of one of two shapes:
//   {"ok": value}    the call succeeded
//   {"err": error}   a plain string (file and shell commands, the channel's own refusals), or an error
//                    record {kind, message, ...} (account and sync commands)
// Only the main window's web view, showing our own origin, may send; anything else is refused.
// Requests arrive on the main thread (the app scheme's request hook for "/__ipc/").
namespace qf::platform {

inline constexpr std::string_view channel_path = "/__ipc/";
inline constexpr std::string_view main_window_label = "main";

// Bodies larger than these (framework calls: max_plugin_args) are refused before any command sees them.
// Raw bytes (an export) up to the request limit. JSON arguments up to those of the largest call the page
// makes: the text of a script at the script size limit (16 MiB) with every byte escaped to at most six
// ("\u0001" for a control character), and room for the other arguments, so that a recovery copy or a
// save of any script that opens still reaches its command.
inline constexpr std::size_t max_raw_body_bytes = max_request_body;
inline constexpr std::size_t max_json_body_bytes = 6u * 16 * 1024 * 1024 + 1024 * 1024;

class PluginCommands;

// Why a request is refused as coming from the wrong sender, or nothing when it may send.
// from_main_window: it came from the main window's own web view (not merely one labelled "main");
// page_uri: the address that view shows; origin: the request's Origin header, when sent (a
// same-origin call sends none; a sandboxed or foreign frame sends its own, e.g. "null").
std::optional<std::string> refuse_sender(std::string_view request_uri, bool from_main_window,
                                         std::string_view page_uri, std::optional<std::string_view> origin);

// The HTTP answer carrying a reply.
SchemeResponse reply_response(const Reply& reply);

// Whether a Content-Type header names the raw body: its media type (before any ";" parameters, blanks
// around it ignored) is "application/octet-stream", compared whole and without regard to case.
bool is_raw_content_type(std::string_view content_type);

class CommandChannel {
 public:
  CommandChannel(CommandSink& commands, PluginCommands& plugins) : commands_(commands), plugins_(plugins) {}
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // The one window whose web view may send; any other view is refused. Main thread.
  void set_main_window(const Window* window) { main_window_ = window; }
  const Window* main_window() const noexcept { return main_window_; }

  // One request under "/__ipc/": checked, turned into a call and routed; answered now or later.
  void handle(SchemeRequest request, Responder responder);

  // Hands one call on: "plugin:" keys to the framework commands, other names to the dispatcher;
  // an unknown name is refused. Main thread.
  void route(Call call);

 private:
  CommandSink& commands_;
  PluginCommands& plugins_;
  const Window* main_window_ = nullptr;
  ArrivalOrder order_{[this](Call call) { route(std::move(call)); }};
  // A request's place in the arrival order while its body is read; one dropped unused (the reader never
  // ran) gives its place up, so the calls behind it are not held for good.
  class PendingTicket {
   public:
    PendingTicket(CommandChannel* channel, std::uint64_t number) : channel_(channel), number_(number) {}
    PendingTicket(const PendingTicket&) = delete;
    PendingTicket& operator=(const PendingTicket&) = delete;
    ~PendingTicket();
    std::uint64_t release() noexcept {
      channel_ = nullptr;
      return number_;
    }

   private:
    CommandChannel* channel_;
    std::uint64_t number_;
  };
  // Reads request bodies; a few threads of their own, so that a body is never held up behind commands.
  WorkerPool readers_{4, std::chrono::seconds(10)};
};

}  // namespace qf::platform
