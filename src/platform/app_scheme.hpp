#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The application's own URL scheme: the page lives at quillframe://localhost/index.html. GET
// requests are answered by an asset provider; requests under a registered path prefix (the
// command channel, "/__ipc/") go to a request hook that may answer later, from any thread.
namespace qf::platform {

inline constexpr std::string_view app_scheme = "quillframe";
inline constexpr std::string_view app_host = "localhost";
// The own scheme's host when the page is reached over the web schemes ("http://quillframe.localhost").
inline constexpr std::string_view app_web_host = "quillframe.localhost";
inline constexpr std::string_view app_origin = "quillframe://localhost";

struct Header {
  std::string name;
  std::string value;
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;    // always sent, also inside the header map
  std::vector<Header> headers;  // further headers (e.g. Content-Security-Policy)
  std::vector<std::uint8_t> body;
  // A body several answers share, read-only (a font file served to requests that overlap): sent instead
  // of `body` when set, and held only until the web view has read it.
  std::shared_ptr<const std::string> shared_body;
};

// Answers the app scheme's requests for the page's files.
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // `path` is the request's path exactly as the web view sent it (still percent-encoded).
  virtual SchemeResponse respond(std::string_view path) const = 0;
};

class Window;

// The largest raw body (an export's bytes) a hooked request may carry; reading stops as soon as a body
// passes it. JSON arguments have a limit of their own (command_channel.hpp).
inline constexpr std::size_t max_request_body = 64u * 1024 * 1024;

// A hooked request's body, not yet read. A body may be large: it is read once, chunk by chunk, on a thread
// other than the main one, so that the window never waits for it.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // Fills the start of `buffer`: the number of bytes given, 0 at the end of the body, -1 on a failure.
  virtual std::ptrdiff_t read(std::span<std::uint8_t> buffer) = 0;
};

struct SchemeRequest {
  std::string uri;     // the whole address
  std::string method;  // "GET", "POST", ...
  std::string path;    // percent-encoded, e.g. "/__ipc/save_file"
  std::vector<Header> headers;
  std::shared_ptr<BodySource> body;  // null when the request has none
  std::string window_label;  // label of the window whose web view sent it; empty if none of ours
  const Window* window = nullptr;  // that window itself (main thread only); null if none of ours
  std::string page_uri;      // the address that web view shows
};

// Answers one request exactly once. Movable, callable from any thread: the answer is handed to
// the web view on the main thread. A responder dropped without an answer answers 500.
class Responder {
 public:
  struct State;
  explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();
  void respond(SchemeResponse response);

 private:
  std::shared_ptr<State> state_;
};

// Called on the main thread for each request under the hook's prefix.
using RequestHook = std::function<void(SchemeRequest request, Responder responder)>;

}  // namespace qf::platform
