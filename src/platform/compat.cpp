/*
 * Adapts the app's SchemeResponse to WebKitGTK and sets up a web context that keeps its data.
 * finish_scheme_request wraps the body in GBytes without copying it, builds a memory stream and a
 * WebKit response from it, sets the status with libsoup's reason phrase, and sets the content type
 * both on the response and in its header map. persistent_context makes a website data manager over
 * the given data and cache folders and a web context that uses it.
 */
#include "platform/compat.hpp"

#include <libsoup/soup.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qf::platform::compat {
namespace {
// libsoup gives null for a status it does not know; an empty phrase is used then.
const char* reason_phrase(int status) {
  const char* phrase = soup_status_get_phrase(static_cast<guint>(status));
  return phrase ? phrase : "";
}
}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  // The stream's GBytes takes the body over without copying it (a start-up chunk is most of a megabyte); a
  // shared body is referenced, not copied, and let go with the stream.
  std::size_t size = 0;
  GBytesPtr bytes;
  if (response.shared_body) {
    // A heap copy of the shared_ptr keeps the string alive until GBytes calls the free function,
    // which deletes only that copy.
    auto* held = new std::shared_ptr<const std::string>(std::move(response.shared_body));
    size = (*held)->size();
    bytes = GBytesPtr(g_bytes_new_with_free_func(
        (*held)->data(), size, +[](gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); },
        held));
  } else {
    // Size is read before the move; the moved vector keeps the same buffer, so body->data() still
    // points at the bytes.
    size = response.body.size();
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    bytes = GBytesPtr(g_bytes_new_with_free_func(body->data(), body->size(),
                                                 +[](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
                                                 body));
  }
  // The stream takes its own reference to the bytes, so bytes can be released at the end of this
  // scope.
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                        reason_phrase(response.status));
  // An empty type falls back to application/octet-stream.
  const std::string type = response.content_type.empty() ? "application/octet-stream" : response.content_type;
  webkit_uri_scheme_response_set_content_type(answer.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  // Extra headers are appended, so a name that repeats keeps every value.
  for (const auto& header : response.headers) {
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers over
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

GObjectPtr<WebKitWebContext> persistent_context(const std::filesystem::path& data_dir,
                                                const std::filesystem::path& cache_dir) {
  // The property list ends with nullptr; the manager reference made here is released when manager
  // goes out of scope.
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  return GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace qf::platform::compat
