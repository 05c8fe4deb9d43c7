/*
 * Maps request paths of the app scheme to embedded assets. It serves start-up files decoded in
 * advance when they are available and adds the content security policy to HTML answers.
 */
#include "config/asset_server.hpp"

#include "config/media_type.hpp"
#include "log/log.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"

namespace qf::config {
namespace {

constexpr std::string_view assets_log_target = "quillframe_writer_lib::assets";

}  // namespace

std::string percent_decode_lossy(std::string_view path) { return text::lossy_utf8(text::percent_decode(path)); }

// Example: "/docs/" becomes "/docs" and then "docs", and "/" becomes empty and then "index.html".
// The trailing slash is cut before decoding, the leading one after.
std::string asset_path(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_lossy(request_path);
  if (path.empty()) return "index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

std::string asset_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  if (!path.starts_with('/')) key.push_back('/');
  key.append(path);
  return key;
}

void AssetServer::prepare_start_up() { prepared_.start(table_, asset_key("index.html")); }

platform::SchemeResponse AssetServer::respond(std::string_view request_path) const {
  const std::string path = asset_path(request_path);
  // For "docs" the keys tried are "/docs", "/docs.html", "/docs/index.html" and "/index.html", so
  // an unknown path falls back to the entry page before the 404 below.
  const std::string candidates[] = {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
                                    asset_key("index.html")};
  for (const auto& key : candidates) {
    // take may block until the start-up worker has listed and decoded this key. It hands each
    // prepared content out once, so later requests decode from the table again.
    auto content = prepared_.take(key);
    if (!content) content = table_.get(key);
    if (!content) continue;
    platform::SchemeResponse response;
    response.content_type = media_type(key, *content);
    if (key.ends_with(".html")) {
      const auto sources = table_.hash_sources(key);
      response.headers.push_back({"Content-Security-Policy", compose_csp(csp_, sources)});
    }
    response.body = std::move(*content);
    return response;
  }
  log::error(assets_log_target, "asset not found: " + path);
  platform::SchemeResponse missing;
  missing.status = 404;
  missing.content_type = "text/plain";
  return missing;
}

}  // namespace qf::config
