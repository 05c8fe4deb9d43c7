#pragma once
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "text/json_parse.hpp"

// Reading a server's answer (the web service's replies, the update manifest). The reading rules are
// stricter than JSON's in one way and more lenient in two:
// - a member named twice anywhere makes the whole answer unreadable (which of the two would count is
//   exactly what a hostile or broken server could play on);
// - a lone surrogate escape ("\ud800" without its pair) is valid JSON but no text: it reads as U+FFFD;
// - a number too large for a double ("1e999") is valid JSON too: it reads as null, so a member the
//   caller ignores never fails the answer, and a member the caller reads fails as the wrong type.
namespace qf::text {

enum class AnswerFault { invalid, too_deep, repeated_member };

// `text` is mended in place (same length: the changes are padded with blanks) and then parsed.
std::expected<nlohmann::json, AnswerFault> parse_answer(std::string& text);

// The mending step alone: lone surrogate escapes become "\ufffd", non-finite numbers become "null".
void mend_answer_text(std::string& text);

}  // namespace qf::text
