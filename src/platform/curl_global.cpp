#include "platform/curl_global.hpp"

#include <curl/curl.h>

#include <mutex>

namespace qf::platform {

// curl_global_init runs once through call_once; its stored result is checked on every call, so a
// failed set-up fails every later call too.
std::expected<void, std::string> curl_global() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(result)));
  return {};
}

}  // namespace qf::platform
