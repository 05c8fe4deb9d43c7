/*
 * Routes each app-scheme request from the web view. A request whose path starts with a registered
 * prefix is packed into a SchemeRequest, with its headers, its unread body and the sending window,
 * and handed to that prefix's hook along with a Responder. Any other request is answered at once
 * from the asset provider, or with 404 when there is none. A Responder may answer from any thread,
 * but finish_on_main_thread posts every hooked answer to the main thread before WebKit sees it.
 */
#include "platform/app_scheme.hpp"

#include <libsoup/soup.h>

#include <mutex>

#include "platform/compat.hpp"
#include "platform/gtk_parts.hpp"
#include "platform/main_thread.hpp"

namespace qf::platform {

// One pending request. The WebKit request may be finished on the main thread only.
struct Responder::State {
  GObjectPtr<WebKitURISchemeRequest> request;
  std::once_flag answered;
};

namespace {

SchemeResponse plain_response(int status, std::string_view text) {
  SchemeResponse response;
  response.status = status;
  response.content_type = "text/plain";
  response.body.assign(text.begin(), text.end());
  return response;
}

void finish_on_main_thread(std::shared_ptr<Responder::State> state, SchemeResponse response) {
  // The state is captured by the task, so the retained request stays alive until the main thread
  // finishes it, even after the Responder is gone.
  post_to_main_thread([state = std::move(state), response = std::move(response)]() mutable {
    compat::finish_scheme_request(state->request.get(), std::move(response));
  });
}

// The web view's stream of a request body. Reading it is left to a thread other than the main one; the
// stream is let go on the main thread, where WebKit's objects live.
class StreamBody final : public BodySource {
 public:
  explicit StreamBody(GInputStream* stream) : stream_(stream) {}
  ~StreamBody() override {
    // The pointer is copied into the task because this object may be destroyed on the reading
    // thread before the task runs.
    post_to_main_thread([stream = stream_] { g_object_unref(stream); });
  }
  std::ptrdiff_t read(std::span<std::uint8_t> buffer) override {
    const gssize n = g_input_stream_read(stream_, buffer.data(), buffer.size(), nullptr, nullptr);
    // Any negative count from GIO becomes -1, the BodySource failure value; no GError is asked
    // for, so the cause is not kept.
    return n < 0 ? -1 : static_cast<std::ptrdiff_t>(n);
  }

 private:
  GInputStream* stream_;
};

std::vector<Header> request_headers(WebKitURISchemeRequest* request) {
  std::vector<Header> headers;
  SoupMessageHeaders* map = webkit_uri_scheme_request_get_http_headers(request);
  if (!map) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, map);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.push_back({name, value});
  return headers;
}

std::shared_ptr<BodySource> request_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return nullptr;
  return std::make_shared<StreamBody>(stream);
}

}  // namespace

Responder::~Responder() {
  // A responder that still holds state was neither answered nor moved from, so the web view's
  // request would otherwise stay open.
  if (state_) respond(plain_response(500, "the request was not answered"));
}

void Responder::respond(SchemeResponse response) {
  if (!state_) return;
  std::call_once(state_->answered, [&] { finish_on_main_thread(state_, std::move(response)); });
  // After the reset, later calls and the destructor do nothing.
  state_.reset();
}

void Application::Impl::handle_scheme_request(WebKitURISchemeRequest* request) {
  // A null path becomes empty, which matches no hook with a non-empty prefix and so goes to the
  // assets.
  const std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (options.marks) options.marks->mark_request(path);
  // Hooks are tried in registration order and the first matching prefix wins, e.g.
  // "/__ipc/save_file" goes only to the "/__ipc/" hook.
  for (const auto& [prefix, hook] : request_hooks) {
    if (!path.starts_with(prefix)) continue;
    SchemeRequest call;
    call.uri = webkit_uri_scheme_request_get_uri(request);
    call.method = method ? method : "GET";
    call.path = path;
    call.headers = request_headers(request);
    call.body = request_body(request);
    if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
      if (Window* window = window_of(view)) {
        call.window_label = window->label();
        call.window = window;
      }
      if (const char* shown = webkit_web_view_get_uri(view)) call.page_uri = shown;
    }
    auto state = std::make_shared<Responder::State>();
    // The request is retained because the hook may answer long after this callback returns.
    state->request = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    hook(std::move(call), Responder(std::move(state)));
    return;
  }
  if (!assets) {
    compat::finish_scheme_request(request, plain_response(404, "no assets"));
    return;
  }
  compat::finish_scheme_request(request, assets->respond(path));
  if (options.marks) options.marks->mark("answered " + path);
}

}  // namespace qf::platform
