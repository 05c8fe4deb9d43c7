#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/command_call.hpp"
#include "text/json_parse.hpp"

// Decoding a command's page arguments: from the call's payload to typed values, in the order the command
// lists them, stopping at the first bad one with the argument error (a string naming the command and the
// key). Each value is taken out of the parsed arguments (moved, never copied), so every key is read once.
namespace qf::decode {

// The payload of one call once parsed: a JSON value (an object normally; anything else has no keys),
// or the raw request of an export.
struct Args {
  std::string_view command;
  nlohmann::json json;                           // null for a raw payload
  const platform::RawRequest* raw = nullptr;     // set for a raw payload
  text::RepeatedMembers repeated;                // objects in which a member was named twice
};

// Parses the payload, letting go of its text; the error is the text answered for JSON that does not parse,
// or the argument error naming the key whose value is nested too deeply. A raw payload is referred to,
// so it must outlive the arguments.
std::expected<Args, std::string> parse(std::string_view command, platform::Payload& payload);

// "invalid args `key` for command `command`: reason"
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

inline constexpr std::string_view raw_body_required = "Export bytes must be sent as a raw body.";

// Argument kinds. Each has a key, a value type, and read(): the value, or the argument error.
struct Text {
  std::string_view key;
  using type = std::string;
  std::expected<type, std::string> read(Args& args) const;
};
struct OptionalText {
  std::string_view key;
  using type = std::optional<std::string>;
  std::expected<type, std::string> read(Args& args) const;
};
struct Boolean {
  std::string_view key;
  using type = bool;
  std::expected<type, std::string> read(Args& args) const;
};
// Whole milliseconds: a JSON integer from 0 to 2^64 - 1; fractions and negative numbers are refused.
struct Millis {
  std::string_view key;
  using type = std::uint64_t;
  std::expected<type, std::string> read(Args& args) const;
};
struct OptionalMillis {
  std::string_view key;
  using type = std::optional<std::uint64_t>;
  std::expected<type, std::string> read(Args& args) const;
};
struct TextList {
  std::string_view key;
  using type = std::vector<std::string>;
  std::expected<type, std::string> read(Args& args) const;
};
// A record (NewDraft, PushRequest, FileLink): a JSON object, handed on whole to its command. A record
// that names one of its members twice is refused (which of the two was meant cannot be told).
struct Record {
  std::string_view key;
  using type = nlohmann::json;
  std::expected<type, std::string> read(Args& args) const;
};
// The export's raw request (body and headers); a JSON payload is refused.
struct RawBody {
  using type = const platform::RawRequest*;
  std::expected<type, std::string> read(Args& args) const;
};

// Reads every argument in order; the first failure ends decoding (later arguments are not read).
template <class... Kinds>
std::expected<std::tuple<typename Kinds::type...>, std::string> all(Args& args, const Kinds&... kinds) {
  std::tuple<std::optional<typename Kinds::type>...> values;
  std::optional<std::string> failure;
  auto one = [&]<std::size_t I>(std::integral_constant<std::size_t, I>, const auto& kind) {
    if (failure) return;
    auto value = kind.read(args);
    if (value) std::get<I>(values).emplace(std::move(*value));
    else failure = std::move(value.error());
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (one(std::integral_constant<std::size_t, I>{}, kinds), ...);
  }(std::index_sequence_for<Kinds...>{});
  if (failure) return std::unexpected(std::move(*failure));
  return std::apply([](auto&... v) { return std::tuple<typename Kinds::type...>(std::move(*v)...); }, values);
}

}  // namespace qf::decode
