#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app_scheme.hpp"
#include "platform/spooled_body.hpp"

// One call from the page, as the command channel hands it on: the command's name, its payload (the JSON
// text of the arguments, or raw bytes with the request headers) and the responder that answers it once.
namespace qf::platform {

// The answer of a call: a value, or an error value (a JSON string, or an error record object).
// Objects keep the key order the command gave them.
struct Reply {
  bool ok = true;
  nlohmann::ordered_json value;
  static Reply value_of(nlohmann::ordered_json v) { return {true, std::move(v)}; }
  static Reply error_of(nlohmann::ordered_json e) { return {false, std::move(e)}; }
};

// A call whose payload is raw bytes (the export body, kept on disk) together with the request's headers.
struct RawRequest {
  SpooledBody body;
  std::vector<Header> headers;
  // The header's value, looked up by name without regard to case; a value with any byte that is not
  // visible ASCII (0x20..0x7E) or a tab counts as absent.
  std::optional<std::string> header(std::string_view name) const;
};

// JSON arguments travel as text and are parsed on the thread that runs the command.
struct JsonText {
  std::string text;
};

using Payload = std::variant<JsonText, RawRequest>;

// Answers a call exactly once, from any thread. A responder dropped without answering answers with
// an error, so no call is ever left hanging.
class CallResponder {
 public:
  using Send = std::function<void(Reply)>;
  CallResponder() = default;
  explicit CallResponder(Send send) : send_(std::make_unique<Send>(std::move(send))) {}
  CallResponder(CallResponder&&) noexcept = default;
  CallResponder& operator=(CallResponder&& other) noexcept {
    if (this != &other) {
      drop();
      send_ = std::move(other.send_);
    }
    return *this;
  }
  CallResponder(const CallResponder&) = delete;
  CallResponder& operator=(const CallResponder&) = delete;
  ~CallResponder() { drop(); }

  void operator()(Reply reply) {
    if (!send_) return;
    auto send = std::move(send_);
    (*send)(std::move(reply));
  }
  explicit operator bool() const noexcept { return static_cast<bool>(send_); }

 private:
  void drop() {
    if (send_) (*this)(Reply::error_of("The command ended without an answer."));
  }
  std::unique_ptr<Send> send_;
};

struct Call {
  std::string command;
  Payload payload;
  CallResponder respond;
};

// Where the channel hands the program's own commands. Returns false, leaving the call untouched and
// unanswered, when the name is not one of the program's commands.
class CommandSink {
 public:
  virtual ~CommandSink() = default;
  virtual bool dispatch(Call& call) = 0;
};

}  // namespace qf::platform
