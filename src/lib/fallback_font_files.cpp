#include "lib/fallback_font_files.hpp"

#include <exception>
#include <memory>
#include <thread>

#include "fonts/fallback_faces.hpp"
#include "platform/command_channel.hpp"

namespace qf::lib {
namespace {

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
  const bool from_main = request.window != nullptr && request.window_label == platform::main_window_label &&
                         request.page_uri.starts_with(std::string(platform::app_origin) + "/");
  if (!from_main) return responder.respond(refusal(403, "refused"));
  if (request.method != "GET") return responder.respond(refusal(405, "GET only"));
  auto* faces = states.try_state<fonts::FallbackFaces>();
  if (!faces) return responder.respond(refusal(404, "no fonts"));
  std::string token = request.path.substr(fallback_font_path.size());
  auto held = std::make_shared<platform::Responder>(std::move(responder));
  try {
    // A font file can be tens of megabytes: never read on the window's thread.
    std::thread([faces, token = std::move(token), held] {
      auto bytes = faces->file_bytes(token);
      if (!bytes) return held->respond(refusal(404, bytes.error()));
      platform::SchemeResponse response;
      response.content_type = "application/octet-stream";
      response.headers = {{"Cache-Control", "no-store"}};
      response.body = std::move(*bytes);
      held->respond(std::move(response));
    }).detach();
  } catch (const std::exception&) {
    held->respond(refusal(503, "busy"));
  }
}

}  // namespace qf::lib
