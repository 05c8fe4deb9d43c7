#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_call.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebView WebKitWebView;

// The command channel: the page POSTs to its own origin,
//   quillframe://localhost/__ipc/<percent-encoded command name>
// with the JSON of the arguments as the body, or, for the export, the raw bytes
// ("Content-Type: application/octet-stream") with the "x-export-kind" and "x-export-name" headers.
// Every answer is HTTP 200 with a JSON body of one of two shapes:
//   {"ok": value}    the call succeeded
//   {"err": error}   a plain string (file and shell commands, the channel's own refusals), or an error
//                    record {kind, message, ...} (account and sync commands)
// Only the main web view, showing our own origin, may send; anything else is refused.
// The scheme callback runs on the main thread; answers always finish there too.
namespace qf::platform {

inline constexpr std::string_view channel_path = "/__ipc/";
inline constexpr std::string_view own_origin = "quillframe://localhost";

// Bodies larger than this are refused before any command sees them.
inline constexpr std::size_t max_body_bytes = 64u * 1024 * 1024;

class PluginCommands;

// Why a sender is refused, or nothing when it may send.
std::optional<std::string> refuse_sender(bool from_main_view, std::string_view view_uri,
                                         std::optional<std::string_view> origin_header);

// "%xx" escapes decoded; nothing for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

class CommandChannel {
 public:
  CommandChannel(CommandSink& commands, PluginCommands& plugins) : commands_(commands), plugins_(plugins) {}
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // The web view allowed to send; calls from any other view are refused.
  void set_main_view(WebKitWebView* view) { main_view_ = view; }

  // The scheme handler asks this first: true when the request was for the channel (it is then
  // answered now or later); false for any other path (the handler serves it as usual).
  bool try_handle(WebKitURISchemeRequest* request);

  // Hands one call on: "plugin:" keys to the framework commands, other names to the dispatcher;
  // an unknown name is refused. Main thread.
  void route(Call call);

 private:
  CommandSink& commands_;
  PluginCommands& plugins_;
  WebKitWebView* main_view_ = nullptr;
};

}  // namespace qf::platform
