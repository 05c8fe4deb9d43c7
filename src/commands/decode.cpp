#include "commands/decode.hpp"

#include <limits>

namespace qf::decode {
namespace {

using json = nlohmann::json;

// Looks the key up: the value, or nothing when absent (a raw payload or a non-object has no keys).
const json* find(const Args& args, std::string_view key) {
  if (args.raw || !args.json.is_object()) return nullptr;
  auto it = args.json.find(key);
  return it == args.json.end() ? nullptr : &*it;
}

std::string missing(const Args& args, std::string_view key) {
  return argument_error(args.command, key,
                        "command " + std::string(args.command) + " missing required key " + std::string(key));
}

// Required argument: absent or null refused.
template <class Check>
std::expected<const json*, std::string> required(const Args& args, std::string_view key, Check check,
                                                 std::string_view expected) {
  const json* v = find(args, key);
  if (!v) return std::unexpected(missing(args, key));
  if (v->is_null()) return std::unexpected(argument_error(args.command, key, "null is not allowed here"));
  if (!check(*v)) return std::unexpected(argument_error(args.command, key, expected));
  return v;
}

// Optional argument: absent or null is absent.
template <class Check>
std::expected<const json*, std::string> optional(const Args& args, std::string_view key, Check check,
                                                 std::string_view expected) {
  const json* v = find(args, key);
  if (!v || v->is_null()) return nullptr;
  if (!check(*v)) return std::unexpected(argument_error(args.command, key, expected));
  return v;
}

bool is_millis(const json& v) {
  // Unsigned integers are the non-negative ones; a negative integer or any float is refused.
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

constexpr std::string_view kString = "expected a string";
constexpr std::string_view kBoolean = "expected a boolean";
constexpr std::string_view kMillis = "expected whole milliseconds (an integer from 0 to 18446744073709551615)";
constexpr std::string_view kList = "expected a list of strings";
constexpr std::string_view kObject = "expected an object";

// std::expected::transform, which this compiler's library lacks.
template <class Fn>
auto map(std::expected<const json*, std::string> found, Fn fn)
    -> std::expected<decltype(fn(static_cast<const json*>(nullptr))), std::string> {
  if (!found) return std::unexpected(std::move(found.error()));
  return fn(*found);
}

}  // namespace

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::expected<Args, std::string> parse(std::string_view command, const platform::Payload& payload) {
  if (auto* raw = std::get_if<platform::RawRequest>(&payload)) return Args{command, nullptr, raw};
  const auto& text = std::get<platform::JsonText>(payload).text;
  if (text.empty()) return Args{command, json::object(), nullptr};
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded())
    return std::unexpected("The arguments of `" + std::string(command) + "` are not valid JSON.");
  return Args{command, std::move(value), nullptr};
}

std::expected<std::string, std::string> Text::read(const Args& args) const {
  return map(required(args, key, [](const json& v) { return v.is_string(); }, kString), [](const json* v) { return v->get<std::string>(); });
}

std::expected<std::optional<std::string>, std::string> OptionalText::read(const Args& args) const {
  return map(optional(args, key, [](const json& v) { return v.is_string(); }, kString), [](const json* v) { return v ? std::optional(v->get<std::string>()) : std::nullopt; });
}

std::expected<bool, std::string> Boolean::read(const Args& args) const {
  return map(required(args, key, [](const json& v) { return v.is_boolean(); }, kBoolean), [](const json* v) { return v->get<bool>(); });
}

std::expected<std::uint64_t, std::string> Millis::read(const Args& args) const {
  return map(required(args, key, is_millis, kMillis), [](const json* v) { return v->get<std::uint64_t>(); });
}

std::expected<std::optional<std::uint64_t>, std::string> OptionalMillis::read(const Args& args) const {
  return map(optional(args, key, is_millis, kMillis), [](const json* v) {
    return v ? std::optional(v->get<std::uint64_t>()) : std::nullopt;
  });
}

std::expected<std::vector<std::string>, std::string> TextList::read(const Args& args) const {
  auto is_list = [](const json& v) {
    if (!v.is_array()) return false;
    for (const auto& item : v)
      if (!item.is_string()) return false;
    return true;
  };
  return map(required(args, key, is_list, kList), [](const json* v) {
    return v->get<std::vector<std::string>>();
  });
}

std::expected<json, std::string> Record::read(const Args& args) const {
  return map(required(args, key, [](const json& v) { return v.is_object(); }, kObject), [](const json* v) { return *v; });
}

std::expected<const platform::RawRequest*, std::string> RawBody::read(const Args& args) const {
  if (!args.raw) return std::unexpected(std::string(raw_body_required));
  return args.raw;
}

}  // namespace qf::decode
