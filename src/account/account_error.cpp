/*
 * Turns the web service's failures into AccountError and writes that value in the page's JSON
 * form. error_of chooses the kind from the status, passes the service's own "error" text through
 * shown_text, and fills in default wording, a default wait and the server reference. The same
 * writer serves both the ordered and the plain JSON types.
 */
#include "account/account_error.hpp"

#include "account/transport.hpp"

namespace qf::account {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::throttled: return "throttled";
    case ErrorKind::offline: return "offline";
    case ErrorKind::server: return "server";
    case ErrorKind::keychain: return "keychain";
    case ErrorKind::browser: return "browser";
    case ErrorKind::cancelled: return "cancelled";
  }
  // Reached only for a value outside the listed enumerators.
  return "server";
}

namespace {
template <class Json>
void write(Json& json, const AccountError& error) {
  json = Json::object();
  json["kind"] = kind_name(error.kind);
  json["message"] = error.message;
  // retryAfter is written only for throttled, and reference only for server. reference is null
  // when absent, so a server error always carries the member.
  if (error.kind == ErrorKind::throttled) json["retryAfter"] = error.retry_after;
  if (error.kind == ErrorKind::server) {
    if (error.reference) json["reference"] = *error.reference;
    else json["reference"] = nullptr;
  }
}
}  // namespace

void to_json(nlohmann::ordered_json& json, const AccountError& error) { write(json, error); }
void to_json(nlohmann::json& json, const AccountError& error) { write(json, error); }

// Works byte by byte on UTF-8. C1 controls are the pairs C2 80 to C2 9F, and the bidirectional
// controls are E2 80 AA to AE and E2 81 A6 to A9. The whole sequence is skipped by moving i past
// it, so "a", E2 80 AE, "b" becomes "ab".
std::string shown_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // next gives 0 past the end, so a sequence cut short at the end never matches and is copied as
    // it is.
    const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    // Drops C0 controls except tab and line feed, and drops DEL.
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) continue;
    if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {  // U+0080-U+009F
      i += 1;
      continue;
    }
    if (byte == 0xe2 && ((next(1) == 0x80 && next(2) >= 0xaa && next(2) <= 0xae) ||    // U+202A-U+202E
                         (next(1) == 0x81 && next(2) >= 0xa6 && next(2) <= 0xa9))) {  // U+2066-U+2069
      i += 2;
      continue;
    }
    shown += text[i];
  }
  return shown;
}

std::optional<std::string> error_text(const nlohmann::json& body) {
  if (body.is_object()) {
    auto it = body.find("error");
    if (it != body.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

AccountError error_of(const Reply& reply) {
  const auto service_words = [&reply]() -> std::optional<std::string> {
    if (auto words = error_text(reply.body)) return shown_text(*words);
    return std::nullopt;
  };
  // 429 becomes throttled with the reply's retry_after, or 60 seconds when there is none, and the
  // service's text or a default message.
  if (reply.status == 429) {
    return {ErrorKind::throttled, service_words().value_or("Too many attempts. Try again later."),
            reply.retry_after.value_or(60), std::nullopt};
  }
  std::optional<std::string> reference;
  // A reference is taken only from an object body whose "reference" member is a string.
  if (reply.body.is_object()) {
    auto it = reply.body.find("reference");
    if (it != reply.body.end() && it->is_string()) reference = it->get<std::string>();
  }
  return {ErrorKind::server, service_words().value_or("QuillFrame could not do that right now."), 0,
          std::move(reference)};
}

AccountError malformed() {
  return AccountError::of(ErrorKind::server, "QuillFrame answered in a way this version does not understand.");
}

}  // namespace qf::account
