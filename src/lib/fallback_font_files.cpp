/*
 * Answers the font requests from the app scheme. A request must come from the main window's page,
 * use GET, and find the fallback faces registered; otherwise it gets a plain-text refusal. An
 * accepted request passes its token and responder to the faces, which answer asynchronously with
 * the shared bytes or an error.
 */
#include "lib/fallback_font_files.hpp"

#include <memory>

#include "fonts/fallback_faces.hpp"
#include "platform/command_channel.hpp"

namespace qf::lib {
namespace {

// Refusals are plain text and never cached, and their body is the given reason.
platform::SchemeResponse refusal(int status, std::string_view why) {
  platform::SchemeResponse response;
  response.status = status;
  response.content_type = "text/plain";
  response.headers = {{"Cache-Control", "no-store"}};
  response.body.assign(why.begin(), why.end());
  return response;
}

}  // namespace

void serve_fallback_font(StateRegistry& states, platform::SchemeRequest request, platform::Responder responder) {
  // The trailing "/" stops a page whose origin only starts with the app origin's text, followed by
  // more host characters, from passing.
  const bool from_main = request.window != nullptr && request.window_label == platform::main_window_label &&
                         request.page_uri.starts_with(std::string(platform::app_origin) + "/");
  if (!from_main) return responder.respond(refusal(403, "refused"));
  // The sender is checked before the method, so a foreign page gets 403 even for a non-GET
  // request.
  if (request.method != "GET") return responder.respond(refusal(405, "GET only"));
  auto* faces = states.try_state<fonts::FallbackFaces>();
  if (!faces) return responder.respond(refusal(404, "no fonts"));
  // Everything after the first nine characters is the token, so "/__fonts/abc" gives "abc".
  const std::string token = request.path.substr(fallback_font_path.size());
  // A font file can be tens of megabytes: read on the fonts' own thread, once for requests that overlap,
  // and answered with the bytes they share.
  auto held = std::make_shared<platform::Responder>(std::move(responder));
  faces->serve(token, [held](fonts::FontServed bytes) {
    // The faces' error text becomes the body of the 404.
    if (!bytes) return held->respond(refusal(404, bytes.error()));
    platform::SchemeResponse response;
    response.content_type = "application/octet-stream";
    response.headers = {{"Cache-Control", "no-store"}};
    response.shared_body = std::move(*bytes);
    held->respond(std::move(response));
  });
}

}  // namespace qf::lib
