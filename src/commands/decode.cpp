/*
 * Turns one call's payload into Args, then reads typed arguments out of it. parse either keeps a
 * pointer to the raw request or parses the JSON text, noting which objects repeat a member. Every
 * kind's read goes through required or optional, which find the key and refuse a null or wrongly
 * typed value with argument_error. map then turns the found pointer into the value, moving strings
 * and records out of the parsed JSON, so a key read a second time would not give its value again.
 */
#include "commands/decode.hpp"

#include <limits>

#include "text/json_parse.hpp"

namespace qf::decode {
namespace {

using json = nlohmann::json;

// Looks the key up: the value, or nothing when absent (a raw payload or a non-object has no keys).
json* find(Args& args, std::string_view key) {
  // A raw payload or a JSON array, number or string has no keys, so a required argument is
  // reported missing and an optional one counts as absent.
  if (args.raw || !args.json.is_object()) return nullptr;
  auto it = args.json.find(key);
  return it == args.json.end() ? nullptr : &*it;
}

// With command `saveFile` and key `path` this gives "invalid args `path` for command `saveFile`:
// command saveFile missing required key path".
std::string missing(const Args& args, std::string_view key) {
  return argument_error(args.command, key,
                        "command " + std::string(args.command) + " missing required key " + std::string(key));
}

// Required argument: absent or null refused.
template <class Check>
std::expected<json*, std::string> required(Args& args, std::string_view key, Check check, std::string_view expected) {
  // The checks run in a fixed order (absent, then null, then type), so a null value is never
  // reported with the type message.
  json* v = find(args, key);
  if (!v) return std::unexpected(missing(args, key));
  if (v->is_null()) return std::unexpected(argument_error(args.command, key, "null is not allowed here"));
  if (!check(*v)) return std::unexpected(argument_error(args.command, key, expected));
  return v;
}

// Optional argument: absent or null is absent.
template <class Check>
std::expected<json*, std::string> optional(Args& args, std::string_view key, Check check, std::string_view expected) {
  json* v = find(args, key);
  // Absence is a success holding nullptr, so the function given to map must test the pointer, as
  // the optional readers below do.
  if (!v || v->is_null()) return nullptr;
  if (!check(*v)) return std::unexpected(argument_error(args.command, key, expected));
  return v;
}

// 5 passes whether it is held as signed or unsigned, -1 fails the sign test, and 2.0 is a float
// and fails both tests.
bool is_millis(const json& v) {
  // Unsigned integers are the non-negative ones; a negative integer or any float is refused.
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

// The string, moved out of the parsed arguments (a script's text is never copied).
std::string take_text(json& v) { return std::move(v.get_ref<std::string&>()); }

// Each of these is the reason part handed to argument_error when a type check fails.
constexpr std::string_view kString = "expected a string";
constexpr std::string_view kBoolean = "expected a boolean";
constexpr std::string_view kMillis = "expected whole milliseconds (an integer from 0 to 18446744073709551615)";
constexpr std::string_view kList = "expected a list of strings";
constexpr std::string_view kObject = "expected an object";

// std::expected::transform, which this compiler's library lacks.
template <class Fn>
auto map(std::expected<json*, std::string> found, Fn fn)
    -> std::expected<decltype(fn(static_cast<json*>(nullptr))), std::string> {
  // The error passes through unchanged; fn may receive nullptr when the lookup came from optional.
  if (!found) return std::unexpected(std::move(found.error()));
  return fn(*found);
}

}  // namespace

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::expected<Args, std::string> parse(std::string_view command, platform::Payload& payload) {
  // The JSON stays null and raw is set, so every keyed read finds nothing and only RawBody
  // succeeds.
  if (auto* raw = std::get_if<platform::RawRequest>(&payload)) return Args{command, nullptr, raw};
  // The text is let go once parsed: only the parsed form stays while the command runs.
  const std::string text = std::move(std::get<platform::JsonText>(payload).text);
  // Empty text counts as an empty object rather than invalid JSON: optional arguments are absent
  // and required ones are reported missing.
  if (text.empty()) return Args{command, json::object(), nullptr};
  text::RepeatedMembers repeated;
  auto value = text::parse_json(text, repeated);
  if (!value) {
    // Invalid text gets one fixed message; nesting too deep names the key only when the parser
    // reports one, and otherwise speaks of the arguments as a whole.
    if (value.error().kind == text::JsonFault::Kind::invalid)
      return std::unexpected("The arguments of `" + std::string(command) + "` are not valid JSON.");
    if (value.error().key.empty())
      return std::unexpected("The arguments of `" + std::string(command) + "` are " + text::too_deep_reason() + ".");
    return std::unexpected(argument_error(command, value.error().key, text::too_deep_reason()));
  }
  // The repeated-member record is kept so that Record::read can refuse an ambiguous object.
  return Args{command, std::move(*value), nullptr, std::move(repeated)};
}

std::expected<std::string, std::string> Text::read(Args& args) const {
  return map(required(args, key, [](const json& v) { return v.is_string(); }, kString), [](json* v) { return take_text(*v); });
}

std::expected<std::optional<std::string>, std::string> OptionalText::read(Args& args) const {
  return map(optional(args, key, [](const json& v) { return v.is_string(); }, kString), [](json* v) { return v ? std::optional(take_text(*v)) : std::nullopt; });
}

std::expected<bool, std::string> Boolean::read(Args& args) const {
  return map(required(args, key, [](const json& v) { return v.is_boolean(); }, kBoolean), [](json* v) { return v->get<bool>(); });
}

std::expected<std::uint64_t, std::string> Millis::read(Args& args) const {
  return map(required(args, key, is_millis, kMillis), [](json* v) { return v->get<std::uint64_t>(); });
}

std::expected<std::optional<std::uint64_t>, std::string> OptionalMillis::read(Args& args) const {
  return map(optional(args, key, is_millis, kMillis), [](json* v) {
    return v ? std::optional(v->get<std::uint64_t>()) : std::nullopt;
  });
}

// Every item is checked before any is moved, so a list with one non-string leaves the parsed
// arguments untouched; an empty array passes as an empty list.
std::expected<std::vector<std::string>, std::string> TextList::read(Args& args) const {
  auto is_list = [](const json& v) {
    if (!v.is_array()) return false;
    for (const auto& item : v)
      if (!item.is_string()) return false;
    return true;
  };
  return map(required(args, key, is_list, kList), [](json* v) {
    std::vector<std::string> list;
    list.reserve(v->size());
    for (auto& item : *v) list.push_back(take_text(item));
    return list;
  });
}

std::expected<json, std::string> Record::read(Args& args) const {
  // This check runs before the key is looked up, so a record with a repeated member is refused
  // before its presence or type is examined.
  if (args.repeated.contains(text::member_pointer("", key)))
    return std::unexpected(argument_error(args.command, key, "a member is named twice"));
  return map(required(args, key, [](const json& v) { return v.is_object(); }, kObject),
             [](json* v) { return std::move(*v); });
}

std::expected<const platform::RawRequest*, std::string> RawBody::read(Args& args) const {
  // Takes no key: it only refuses a JSON payload, and hands back the pointer that parse kept.
  if (!args.raw) return std::unexpected(std::string(raw_body_required));
  return args.raw;
}

}  // namespace qf::decode
