/*
 * Performs one blocking HTTPS GET with libcurl's easy interface, streaming a 200 answer's body to
 * the caller's HttpsBody callbacks. A Transfer on https_get's stack is handed to on_write as write
 * data. on_write counts bytes against max_bytes, calls on_start once, passes each chunk to
 * on_data, and records in refused why it stopped a transfer. After easy_perform returns, a refusal
 * takes precedence over curl's own result. A time-out is logged with the configured bounds, any
 * other failure is worded by failure_text, and otherwise the final status comes back.
 */
#include "platform/https_get.hpp"

#include <chrono>
#include <memory>

#include "log/log.hpp"
#include "platform/curl_library.hpp"

namespace qf::platform {
namespace {

struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const HttpsGetOptions* options = nullptr;
  HttpsBody* body = nullptr;
  bool started = false;
  std::uint64_t received = 0;
  // Set whenever on_write returns CURL_WRITEFUNC_ERROR, so that https_get reports this text
  // instead of curl's generic write error.
  std::optional<std::string> refused;  // why our side ended the transfer
};

std::size_t on_write(char* data, std::size_t, std::size_t size, void* context) {
  auto* t = static_cast<Transfer*>(context);
  long status = 0;
  t->curl->easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  // Bytes of a non-200 answer are consumed without counting toward max_bytes, and neither on_start
  // nor on_data sees them.
  if (status != 200) return size;  // an error page: read and dropped
  if (!t->started) {
    t->started = true;
    curl_off_t length = -1;
    t->curl->easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // max_bytes zero turns off both size checks; with max_bytes 1000, an announced length of 1500
    // is refused before on_start runs.
    if (t->options->max_bytes && length > 0 && static_cast<std::uint64_t>(length) > t->options->max_bytes) {
      t->refused = "The update server offered more data than an update may have.";
      return CURL_WRITEFUNC_ERROR;
    }
    // A length of zero, or -1 for unknown, is passed on as nullopt.
    if (t->body->on_start) t->body->on_start(length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  t->received += size;
  // Counts what was sent when no length was announced or the announced one was wrong: with
  // max_bytes 1000, chunks of 600 and 600 reach 1200 and the second is refused, although the first
  // was already handed to on_data.
  if (t->options->max_bytes && t->received > t->options->max_bytes) {
    t->refused = "The update server sent more data than an update may have.";
    return CURL_WRITEFUNC_ERROR;
  }
  if (t->body->on_data) {
    if (auto taken = t->body->on_data(data, size); !taken) {
      t->refused = taken.error();
      return CURL_WRITEFUNC_ERROR;
    }
  }
  return size;
}

// detail is the error buffer, which may be empty; the default case then falls back to curl's text
// for the code.
std::string failure_text(const CurlLibrary& curl, CURLcode code, const char* detail) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "The update server timed out: it stopped answering or sent too slowly.";
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first address was already checked by is_https_url and redirects are limited to https,
      // so this code comes from a redirect to another scheme.
      return "The update server redirected to an address that is not https; the update was refused.";
    case CURLE_TOO_MANY_REDIRECTS:
      return "The update server redirected too many times.";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return std::string("Could not resolve the update server's name (") + detail + ").";
    case CURLE_COULDNT_CONNECT:
      return std::string("Could not connect to the update server (") + detail + ").";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "The network connection to the update server was lost before the transfer finished.";
    default:
      return std::string("The update server could not be reached over https: ") +
             (*detail ? detail : curl.easy_strerror(code));
  }
}

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i]) return false;
  return true;
}

std::expected<long, std::string> https_get(std::string_view url, const HttpsGetOptions& options, HttpsBody body) {
  if (!is_https_url(url)) return std::unexpected(std::string("The update address is not https; it was refused."));
  auto ready = curl_library();
  if (!ready) return std::unexpected(ready.error());
  const CurlLibrary& curl = **ready;
  std::unique_ptr<CURL, decltype(curl.easy_cleanup)> handle(curl.easy_init(), curl.easy_cleanup);
  if (!handle) return std::unexpected(std::string("The update request could not be made."));
  CURL* h = handle.get();
  // Transfer, options and body live in this frame for the whole synchronous easy_perform, so
  // on_write's pointers stay valid.
  Transfer transfer{&curl, h, &options, &body};
  char error[CURL_ERROR_SIZE] = {};
  // Copied into a std::string because curl needs a NUL-terminated address, which a string_view
  // does not promise.
  const std::string address(url);
  curl.easy_setopt(h, CURLOPT_URL, address.c_str());
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // With LOW_SPEED_TIME below, curl ends the transfer as timed out when the rate stays under this
  // many bytes a second for that window: by default, under 1 byte a second for 30 seconds.
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.min_bytes_per_second));
  // Zero leaves CURLOPT_TIMEOUT_MS unset, so only the connect and stall bounds apply.
  if (options.total_timeout.count() > 0)
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  curl.easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_write);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (!options.ca_file.empty()) curl.easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  const auto began = std::chrono::steady_clock::now();
  CURLcode code = curl.easy_perform(h);
  // Checked before the curl code, which after a refusal only reports a write error.
  if (transfer.refused) return std::unexpected(*transfer.refused);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // Which bound ended the request, and after how long: the reason a slow server gets, in terms a
    // reader of the log (or a test of the build's configured bounds) can check.
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    log::warn(log::updater_target,
              "update request timed out after " + std::to_string(waited) + " ms (connect time-out " +
                  std::to_string(options.connect_timeout.count()) + " ms, stall time-out " +
                  std::to_string(std::chrono::milliseconds(options.stall_timeout).count()) +
                  " ms, whole-request bound " +
                  (options.total_timeout.count() > 0 ? std::to_string(options.total_timeout.count()) + " ms" : "none") +
                  ")");
  }
  if (code != CURLE_OK) return std::unexpected(failure_text(curl, code, error));
  long status = 0;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A 200 with an empty body never reaches on_write, so on_start is called here with an unknown
  // length, keeping it to one call for every 200.
  if (status == 200 && !transfer.started && body.on_start) body.on_start(std::nullopt);
  // Any status, including 404 or 500, comes back as a value for the caller to judge.
  return status;
}

}  // namespace qf::platform
