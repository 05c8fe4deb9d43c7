#include "platform/https_client.hpp"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/curl_library.hpp"

namespace qf::platform {

struct HttpsClient::State {
  HttpsClientOptions options;
  std::mutex lock;
  bool closed = false;
  std::set<CURLM*> in_flight;  // woken by close()
};

namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct Exchange {
  HttpsResponse response;
  long line_status = 0;       // the status of the answer whose header lines are being read
  bool headers_done = false;  // a final (non-1xx) answer's header block has ended
  std::size_t max_body = 0;
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  bool body_started = false;
  std::string body;
};

// One header line at a time: a status line starts a new answer (an interim 1xx one is dropped), the
// blank line ends the block.
std::size_t on_header(char* data, std::size_t, std::size_t size, void* context) {
  auto* x = static_cast<Exchange*>(context);
  std::string_view line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    x->response.headers.clear();
    x->headers_done = false;
    x->line_status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        x->line_status = x->line_status * 10 + (line[i] - '0');
    }
    return size;
  }
  if (line.empty()) {
    if (x->line_status >= 200) x->headers_done = true;
    return size;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size;
  x->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
  return size;
}

// Reading stops as soon as the body passes the request's limit: a short count ends the transfer.
std::size_t on_body(char* data, std::size_t, std::size_t size, void* context) {
  auto* x = static_cast<Exchange*>(context);
  if (!x->body_started) {
    // An announced length past the limit ends the transfer before any of the body is kept.
    x->body_started = true;
    curl_off_t length = -1;
    x->curl->easy_getinfo(x->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<std::uint64_t>(length) > x->max_body) return 0;
    // A body of known length is held once, at its size (growing it piece by piece would double it).
    if (length > 0) x->body.reserve(static_cast<std::size_t>(length));
  }
  if (size > x->max_body - x->body.size()) return 0;
  x->body.append(data, size);
  return size;
}

struct CurlList {
  const CurlLibrary& curl;
  curl_slist* list = nullptr;
  ~CurlList() { curl.slist_free_all(list); }
  void add(const std::string& line) { list = curl.slist_append(list, line.c_str()); }
};

}  // namespace

std::optional<std::string_view> HttpsResponse::first_header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return std::string_view(value);
  return std::nullopt;
}

HttpsClient::HttpsClient(HttpsClientOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
}

HttpsClient::~HttpsClient() = default;

// The client is made at every start, while most starts send nothing: the HTTPS library (and the TLS
// library under it) is set up by the first request instead, so that a start neither waits for it nor
// keeps its tables in memory.
std::expected<std::shared_ptr<HttpsClient>, std::string> HttpsClient::create(HttpsClientOptions options) {
  return std::shared_ptr<HttpsClient>(new HttpsClient(std::move(options)));
}

void HttpsClient::close() {
  std::lock_guard guard(state_->lock);
  state_->closed = true;
  if (state_->in_flight.empty()) return;
  // A transfer in flight means the library is loaded: this only looks its functions up.
  auto curl = curl_library();
  if (!curl) return;
  for (CURLM* multi : state_->in_flight) (*curl)->multi_wakeup(multi);
}

std::expected<HttpsResponse, std::string> HttpsClient::send(const HttpsRequest& request) const {
  const HttpsClientOptions& options = state_->options;
  auto ready = curl_library();
  if (!ready) return std::unexpected(ready.error());
  const CurlLibrary& curl = **ready;
  std::unique_ptr<CURL, decltype(curl.easy_cleanup)> easy(curl.easy_init(), curl.easy_cleanup);
  std::unique_ptr<CURLM, decltype(curl.multi_cleanup)> multi(curl.multi_init(), curl.multi_cleanup);
  if (!easy || !multi) return std::unexpected(std::string("the request could not be made"));
  CURL* h = easy.get();
  Exchange exchange;
  exchange.max_body = request.max_body;
  exchange.curl = &curl;
  exchange.handle = h;
  char error[CURL_ERROR_SIZE] = {};
  CurlList headers{curl};
  for (const auto& [name, value] : request.headers) headers.add(name + ": " + value);
  headers.add("Expect:");  // never wait for a 100-continue before sending a body
  curl.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl.easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl.easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
  if (request.method == "GET") {
    curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
  }

  {
    std::lock_guard guard(state_->lock);
    if (state_->closed) return std::unexpected(std::string("the program is closing"));
    state_->in_flight.insert(multi.get());
  }
  curl.multi_add_handle(multi.get(), h);
  bool cancelled = false;
  int running = 1;
  for (;;) {
    if (curl.multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (running == 0) break;
    {
      std::lock_guard guard(state_->lock);
      if (state_->closed) {
        cancelled = true;
        break;
      }
    }
    curl.multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  CURLcode code = cancelled ? CURLE_ABORTED_BY_CALLBACK : CURLE_OK;
  if (!cancelled) {
    int left = 0;
    while (CURLMsg* message = curl.multi_info_read(multi.get(), &left))
      if (message->msg == CURLMSG_DONE && message->easy_handle == h) code = message->data.result;
  }
  curl.multi_remove_handle(multi.get(), h);
  {
    std::lock_guard guard(state_->lock);
    state_->in_flight.erase(multi.get());
  }

  if (!exchange.headers_done) {
    if (cancelled) return std::unexpected(std::string("the program is closing"));
    if (code == CURLE_OK) return std::unexpected(std::string("the answer ended before its headers"));
    return std::unexpected(std::string(error[0] ? error : curl.easy_strerror(code)));
  }
  exchange.response.status = exchange.line_status;
  if (code == CURLE_OK) exchange.response.body = std::move(exchange.body);
  return std::move(exchange.response);
}

}  // namespace qf::platform
