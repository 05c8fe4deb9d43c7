/*
 * Turns each request under the channel path into a command call and answers it. handle decodes the
 * command name, refuses a wrong sender or a method other than POST, picks a body limit and takes
 * an arrival ticket from order_ before handing the body to the reader pool. A reader thread fills
 * a Payload with read_payload, then posts to the main thread, where order_ is told the ticket is
 * ready, with a Call or with nothing; order_ was built with route as its handler. Every answer,
 * refusals included, goes out through reply_response. A PendingTicket dropped without being
 * released gives its place up from its destructor.
 */
#include "platform/command_channel.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "platform/main_thread.hpp"
#include "platform/plugin_commands.hpp"
#include "text/ascii.hpp"
#include "text/percent.hpp"

namespace qf::platform {
namespace {

// substr clamps to the text's length, so a prefix longer than the text compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// too_large when the running total passes the limit; unreadable for a failed read or a failed
// spool; handle words each as its own error.
enum class BodyFault { too_large, unreadable };

// Reads the whole body (on a reader thread), stopping as soon as it passes the limit: raw bytes into a
// temporary file, JSON text into memory.
std::expected<Payload, BodyFault> read_payload(BodySource* source, bool raw, std::vector<Header> headers,
                                               std::size_t limit) {
  // One 256 KiB buffer is reused, so each read fills at most this much whatever the body's size.
  std::vector<std::uint8_t> chunk(256 * 1024);
  SpooledBody spooled;
  std::string text;
  // The spool file is made only for a raw body that has a source; with no source a raw request
  // keeps a default SpooledBody.
  if (raw && source) {
    auto created = SpooledBody::create();
    if (!created) return std::unexpected(BodyFault::unreadable);
    spooled = std::move(*created);
  }
  std::uint64_t total = 0;
  // With a null source the loop is skipped and the result is an empty body: empty text, or the
  // default spool.
  while (source) {
    const std::ptrdiff_t n = source->read(chunk);
    // A negative count is a read error and zero is the end of the body.
    if (n < 0) return std::unexpected(BodyFault::unreadable);
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Checked before the chunk is kept, so no more than limit bytes are stored: with a limit of
    // 100 and two reads of 60, the total of 120 is refused before the second chunk is appended.
    if (total > limit) return std::unexpected(BodyFault::too_large);
    const std::span<const std::uint8_t> got(chunk.data(), static_cast<std::size_t>(n));
    if (!raw) text.append(reinterpret_cast<const char*>(got.data()), got.size());
    else if (!spooled.append(got)) return std::unexpected(BodyFault::unreadable);
  }
  // The headers go only with a raw body; JSON text drops them.
  if (raw) return RawRequest{std::move(spooled), std::move(headers)};
  return JsonText{std::move(text)};
}

}  // namespace

// Example: " Application/Octet-Stream ; charset=x" is cut at ';', trimmed of blanks and then
// matches, while "application/octet-streamx" does not.
bool is_raw_content_type(std::string_view content_type) {
  constexpr std::string_view raw = "application/octet-stream";
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return text::equal_ignoring_ascii_case(type, raw);
}

// The checks run in this order and the first that fails gives the reason.
std::optional<std::string> refuse_sender(std::string_view request_uri, bool from_main_window,
                                         std::string_view page_uri, std::optional<std::string_view> origin) {
  // Matching on the origin plus "/" keeps a page on a longer host name that merely begins with
  // app_origin from passing.
  const std::string own_page = std::string(app_origin) + "/";
  if (!starts_with(request_uri, std::string(app_origin) + std::string(channel_path)))
    return "it was sent to another address";
  if (!from_main_window) return "it did not come from the application's window";
  if (!starts_with(page_uri, own_page)) return "the window is not showing the application's page";
  // A missing Origin header passes; one that is present must equal app_origin exactly.
  if (origin && *origin != app_origin) return "it came from another origin";
  return std::nullopt;
}

// The reply value goes under a single key, "ok" or "err". dump with the replace handler puts
// U+FFFD in place of invalid UTF-8 rather than throwing, and the body is sent with no-store.
SchemeResponse reply_response(const Reply& reply) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body[reply.ok ? "ok" : "err"] = reply.value;
  std::string text = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  SchemeResponse response;
  response.status = 200;
  response.content_type = "application/json";
  response.headers = {{"Cache-Control", "no-store"}};
  response.body.assign(text.begin(), text.end());
  return response;
}

void CommandChannel::handle(SchemeRequest request, Responder responder) {
  // The responder is shared so that the reply callback can be moved through the reader task and
  // the main-thread post while one responder answers.
  auto held = std::make_shared<Responder>(std::move(responder));
  CallResponder respond([held](Reply reply) { held->respond(reply_response(reply)); });
  // Captures respond by reference, so it is used only below, before respond is moved into the
  // reader task.
  auto refuse = [&](std::string why) { respond(Reply::error_of(std::move(why))); };

  // The name is the rest of the path after channel_path; a failed strict decode or an empty name
  // is refused.
  auto name = text::percent_decode_strict(std::string_view(request.path).substr(channel_path.size()));
  if (!name || name->empty()) return refuse("Refused a command with a malformed name.");

  // A RawRequest with no body, used only for its header lookup.
  RawRequest header_view{{}, request.headers};
  auto origin = header_view.header("origin");
  // A null main_window_ makes this false, so every request is refused until set_main_window is
  // called.
  const bool from_main = main_window_ && request.window == main_window_ && request.window_label == main_window_label;
  if (auto why = refuse_sender(request.uri, from_main, request.page_uri,
                               origin ? std::optional<std::string_view>(*origin) : std::nullopt))
    return refuse("Command " + *name + " was refused: " + *why + ".");
  // The method is checked after the sender, so a foreign sender is told about the sender.
  if (request.method != "POST") return refuse("Command " + *name + " must be sent with POST.");

  auto type = header_view.header("content-type");
  const bool raw = type && is_raw_content_type(*type);
  // Any "plugin:" name gets max_plugin_args whatever its content type; otherwise raw bodies get
  // max_raw_body_bytes and JSON gets max_json_body_bytes (6 × 16 MiB + 1 MiB = 101,711,872 bytes).
  const std::size_t limit = starts_with(*name, "plugin:") ? max_plugin_args
                            : raw                          ? max_raw_body_bytes
                                                           : max_json_body_bytes;
  // The ticket is taken now, on arrival; the call is routed in ticket order once its body is read.
  auto ticket = std::make_unique<PendingTicket>(this, order_.take());
  // mutable so that the captured body, responder and ticket can be moved out again.
  auto read = [this, name = *name, raw, limit, body = std::move(request.body), headers = std::move(request.headers),
               respond = std::move(respond), ticket = std::move(ticket)]() mutable {
    auto payload = read_payload(body.get(), raw, std::move(headers), limit);
    body.reset();  // the web view's stream goes back to the main thread
    // release clears the ticket's channel so its destructor posts nothing; the number now travels
    // in the main-thread task, which marks it ready either way.
    const std::uint64_t number = ticket->release();
    post_to_main_thread([this, number, name = std::move(name), payload = std::move(payload),
                         respond = std::move(respond)]() mutable {
      // A failed body is answered at once, and its place is freed with nothing so that the calls
      // behind it go on.
      if (!payload) {
        respond(Reply::error_of("The data sent with " + name +
                                (payload.error() == BodyFault::too_large ? " is too large." : " could not be read.")));
        return order_.ready(number, std::nullopt);
      }
      order_.ready(number, Call{std::move(name), std::move(*payload), std::move(respond)});
    });
  };
  // Should no reader take it, the dropped task's responder answers the call with an error and its ticket
  // lets the later calls go on.
  readers_.post(std::move(read));
}

// Runs its post only when release was never called, that is, when the reader task was destroyed
// before it ran; order_ is only touched on the main thread.
CommandChannel::PendingTicket::~PendingTicket() {
  if (!channel_) return;
  post_to_main_thread([channel = channel_, number = number_] { channel->order_.ready(number, std::nullopt); });
}

void CommandChannel::route(Call call) {
  if (starts_with(call.command, "plugin:")) {
    plugins_.handle(std::move(call));
    return;
  }
  // dispatch returns false for an unknown name; the call is passed as an lvalue so that respond is
  // still usable here.
  if (!commands_.dispatch(call)) call.respond(Reply::error_of("Command " + call.command + " not found"));
}

}  // namespace qf::platform
