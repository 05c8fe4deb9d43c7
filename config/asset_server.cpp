#include "config/asset_server.hpp"

#include "config/media_type.hpp"
#include "lib/log.hpp"
#include "text/utf8.hpp"

namespace qf::config {
namespace {

constexpr std::string_view assets_log_target = "quillframe_writer_lib::assets";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return text::lossy_utf8(bytes);
}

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

platform::SchemeResponse AssetServer::respond(std::string_view request_path) const {
  const std::string path = asset_path(request_path);
  const std::string candidates[] = {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
                                    asset_key("index.html")};
  for (const auto& key : candidates) {
    auto content = table_.get(key);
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
