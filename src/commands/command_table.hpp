#pragma once
#include <concepts>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/app_handle.hpp"
#include "commands/decode.hpp"
#include "commands/state.hpp"
#include "platform/command_call.hpp"

// The program's 39 page commands: name, error family, where each runs and how its arguments are decoded.
// Wiring a command is one line in command_table.cpp: decode its arguments, call its function, answer.
namespace qf {

// The error value a command's family answers with: a plain string (file and shell commands), or an
// error record {kind, message, ...} (account and sync commands).
enum class Family { file, account, sync };

// Inline commands run in arrival order on one serial thread; the others each on a worker, those that
// show a dialog on the dialog workers (so that dialogs waiting for the writer never take the workers the
// other commands need).
enum class Runs { inline_serial, worker, dialog };

// What a command receives beside its page arguments.
struct CommandContext {
  AppHandle& app;
  StateRegistry& states;
};

using CommandRun = platform::Reply (*)(CommandContext&, decode::Args&);

struct CommandEntry {
  std::string_view name;
  Family family;
  Runs runs;
  CommandRun run;
};

std::span<const CommandEntry> command_table();

// Exact, case-sensitive match on the whole name; nullptr for any other name.
const CommandEntry* find_command(std::string_view name) noexcept;

// An error of the family carrying this message: the string itself, or a "server" record.
nlohmann::ordered_json family_error(Family family, std::string message);

// The answer of a command whose subsystem is not built yet.
platform::Reply not_built(Family family, std::string_view command);

// ---- wiring helpers ----

// A value as the answer's JSON: through ordered_json when the type converts to it (key order kept),
// else through plain json.
template <class T>
nlohmann::ordered_json answer_json(T&& value) {
  if constexpr (std::is_constructible_v<nlohmann::ordered_json, T&&>) return nlohmann::ordered_json(std::forward<T>(value));
  else return nlohmann::ordered_json(nlohmann::json(std::forward<T>(value)));
}

// Turns a command function's result into the call's answer: a Reply as it is; std::expected<T, E> as
// T's JSON or E's JSON (a string for file commands, a record for account and sync); any other value as
// its JSON. An error record that cannot be written as JSON is answered as its text.
template <class Result>
platform::Reply answer(Result&& result) {
  using R = std::remove_cvref_t<Result>;
  if constexpr (std::same_as<R, platform::Reply>) {
    return std::forward<Result>(result);
  } else if constexpr (requires { typename R::error_type; typename R::value_type; }) {
    if (!result) {
      try {
        return platform::Reply::error_of(answer_json(result.error()));
      } catch (const std::exception& e) {
        return platform::Reply::error_of(std::string(e.what()));
      }
    }
    if constexpr (std::is_void_v<typename R::value_type>) return platform::Reply::value_of(nullptr);
    else return platform::Reply::value_of(answer_json(*std::forward<Result>(result)));
  } else {
    return platform::Reply::value_of(answer_json(std::forward<Result>(result)));
  }
}

// Decodes the arguments in order, then calls fn with them and answers; an argument error is answered
// as its string without calling fn.
template <class Fn, class... Kinds>
platform::Reply with_args(decode::Args& args, Fn&& fn, const Kinds&... kinds) {
  auto values = decode::all(args, kinds...);
  if (!values) return platform::Reply::error_of(std::move(values.error()));
  return answer(std::apply(std::forward<Fn>(fn), std::move(*values)));
}

}  // namespace qf
