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
  return "server";
}

namespace {
template <class Json>
void write(Json& json, const AccountError& error) {
  json = Json::object();
  json["kind"] = kind_name(error.kind);
  json["message"] = error.message;
  if (error.kind == ErrorKind::throttled) json["retryAfter"] = error.retry_after;
  if (error.kind == ErrorKind::server) {
    if (error.reference) json["reference"] = *error.reference;
    else json["reference"] = nullptr;
  }
}
}  // namespace

void to_json(nlohmann::ordered_json& json, const AccountError& error) { write(json, error); }
void to_json(nlohmann::json& json, const AccountError& error) { write(json, error); }

std::optional<std::string> error_text(const nlohmann::json& body) {
  if (body.is_object()) {
    auto it = body.find("error");
    if (it != body.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

AccountError error_of(const Reply& reply) {
  if (reply.status == 429) {
    return {ErrorKind::throttled, error_text(reply.body).value_or("Too many attempts. Try again later."),
            reply.retry_after.value_or(60), std::nullopt};
  }
  std::optional<std::string> reference;
  if (reply.body.is_object()) {
    auto it = reply.body.find("reference");
    if (it != reply.body.end() && it->is_string()) reference = it->get<std::string>();
  }
  return {ErrorKind::server, error_text(reply.body).value_or("QuillFrame could not do that right now."), 0,
          std::move(reference)};
}

AccountError malformed() {
  return AccountError::of(ErrorKind::server, "QuillFrame answered in a way this version does not understand.");
}

}  // namespace qf::account
