#include "platform/command_channel.hpp"

#include <memory>
#include <vector>

#include "platform/plugin_commands.hpp"
#include "text/percent.hpp"

namespace qf::platform {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string> refuse_sender(std::string_view request_uri, bool from_main_window,
                                         std::string_view page_uri, std::optional<std::string_view> origin) {
  const std::string own_page = std::string(app_origin) + "/";
  if (!starts_with(request_uri, std::string(app_origin) + std::string(channel_path)))
    return "it was sent to another address";
  if (!from_main_window) return "it did not come from the application's window";
  if (!starts_with(page_uri, own_page)) return "the window is not showing the application's page";
  if (origin && *origin != app_origin) return "it came from another origin";
  return std::nullopt;
}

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
  auto held = std::make_shared<Responder>(std::move(responder));
  CallResponder respond([held](Reply reply) { held->respond(reply_response(reply)); });
  auto refuse = [&](std::string why) { respond(Reply::error_of(std::move(why))); };

  auto name = text::percent_decode_strict(std::string_view(request.path).substr(channel_path.size()));
  if (!name || name->empty()) return refuse("Refused a command with a malformed name.");

  RawRequest header_view{{}, request.headers};
  auto origin = header_view.header("origin");
  const bool from_main = main_window_ && request.window == main_window_ && request.window_label == main_window_label;
  if (auto why = refuse_sender(request.uri, from_main, request.page_uri,
                               origin ? std::optional<std::string_view>(*origin) : std::nullopt))
    return refuse("Command " + *name + " was refused: " + *why + ".");
  if (request.method != "POST") return refuse("Command " + *name + " must be sent with POST.");
  if (request.body.size() > max_body_bytes) return refuse("The data sent with " + *name + " is too large.");

  Call call{*name, JsonText{}, std::move(respond)};
  auto type = header_view.header("content-type");
  if (type && starts_with(*type, "application/octet-stream"))
    call.payload = RawRequest{std::move(request.body), std::move(request.headers)};
  else
    call.payload = JsonText{std::string(request.body.begin(), request.body.end())};
  route(std::move(call));
}

void CommandChannel::route(Call call) {
  if (starts_with(call.command, "plugin:")) {
    plugins_.handle(std::move(call));
    return;
  }
  if (!commands_.dispatch(call)) call.respond(Reply::error_of("Command " + call.command + " not found"));
}

}  // namespace qf::platform
