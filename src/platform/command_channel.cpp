#include "platform/command_channel.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "platform/gobject_ref.hpp"
#include "platform/plugin_commands.hpp"

namespace qf::platform {
namespace {

using RequestRef = GObjectRef<WebKitURISchemeRequest>;

void finish_json(WebKitURISchemeRequest* request, std::string body) {
  auto* text = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                             +[](gpointer p) { delete static_cast<std::string*>(p); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // WebKit takes the content type from this map once headers are set.
  soup_message_headers_replace(headers, "Content-Type", "application/json");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string answer_text(const Reply& reply) {
  nlohmann::json body = nlohmann::json::object();
  body[reply.ok ? "ok" : "err"] = reply.value;
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The responder of one held request: serialises on the answering thread, finishes on the main thread.
Responder responder_for(WebKitURISchemeRequest* request) {
  auto held = std::make_shared<RequestRef>(RequestRef::retain(request));
  return Responder([held](Reply reply) {
    std::string body = answer_text(reply);
    on_main_thread([request = std::move(*held), body = std::move(body)]() mutable {
      if (request) finish_json(request.get(), std::move(body));
    });
  });
}

// Reads the whole body, or nothing when it exceeds the limit.
std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request, std::size_t limit) {
  std::vector<std::uint8_t> body;
  auto stream = GObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    if (body.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

std::vector<Header> request_headers(WebKitURISchemeRequest* request) {
  std::vector<Header> out;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        +[](const char* name, const char* value, gpointer data) {
          static_cast<std::vector<Header>*>(data)->push_back({name, value});
        },
        &out);
  }
  return out;
}

bool is_raw(const std::vector<Header>& headers) {
  RawRequest probe{{}, headers};
  auto type = probe.header("content-type");
  return type && type->rfind("application/octet-stream", 0) == 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<std::string> refuse_sender(bool from_main_view, std::string_view view_uri,
                                         std::optional<std::string_view> origin_header) {
  if (!from_main_view) return "it did not come from the application's window";
  std::string own_page = std::string(own_origin) + "/";
  if (view_uri.substr(0, own_page.size()) != own_page) return "the window is not showing the application's page";
  if (origin_header && *origin_header != own_origin) return "it came from another origin";
  return std::nullopt;
}

bool CommandChannel::try_handle(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string_view path_view = path ? path : "";
  if (path_view.substr(0, channel_path.size()) != channel_path) return false;

  Responder respond = responder_for(request);
  auto refuse = [&](std::string why) { respond(Reply::error_of(std::move(why))); };

  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string channel_uri = std::string(own_origin) + std::string(channel_path);
  if (!uri || std::string_view(uri).substr(0, channel_uri.size()) != channel_uri)
    return refuse("Refused a command sent to another address."), true;

  auto name = percent_decode(path_view.substr(channel_path.size()));
  if (!name || name->empty()) return refuse("Refused a command with a malformed name."), true;

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST")
    return refuse("Command " + *name + " must be sent with POST."), true;

  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* view_uri = view ? webkit_web_view_get_uri(view) : nullptr;
  auto headers = request_headers(request);
  RawRequest header_view{{}, headers};
  auto origin = header_view.header("origin");
  if (auto why = refuse_sender(view && view == main_view_, view_uri ? view_uri : "",
                               origin ? std::optional<std::string_view>(*origin) : std::nullopt))
    return refuse("Command " + *name + " was refused: " + *why + "."), true;

  auto body = read_body(request, max_body_bytes);
  if (!body) return refuse("The data sent with " + *name + " is too large."), true;

  Call call{*name, JsonText{}, std::move(respond)};
  if (is_raw(headers)) call.payload = RawRequest{std::move(*body), std::move(headers)};
  else call.payload = JsonText{std::string(body->begin(), body->end())};
  route(std::move(call));
  return true;
}

void CommandChannel::route(Call call) {
  if (call.command.rfind("plugin:", 0) == 0) {
    plugins_.handle(std::move(call));
    return;
  }
  if (!commands_.dispatch(call)) call.respond(Reply::error_of("Command " + call.command + " not found"));
}

}  // namespace qf::platform
