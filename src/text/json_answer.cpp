#include "text/json_answer.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace qf::text {
namespace {

std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return value;
}

bool number_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// A number token that reads as infinity (a huge exponent, or more digits than a double's range).
bool overflows(std::string_view token) {
  const bool exponent = token.find_first_of("eE") != std::string_view::npos;
  if (!exponent && token.size() <= 308) return false;  // fewer than 309 digits stay below 1e308
  const std::string copy(token);
  return !std::isfinite(std::strtod(copy.c_str(), nullptr));
}

// Scans one string from its opening quote; answers the index after its closing quote (or the end).
std::size_t mend_string(std::string& text, std::size_t i) {
  ++i;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'u') {
      const auto unit = hex4(text, i + 2);
      if (!unit) return i + 2;  // not an escape the parser will take: it refuses the text itself
      if (*unit >= 0xD800 && *unit <= 0xDBFF) {
        const bool paired = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                            hex4(text, i + 8).transform([](unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }).value_or(false);
        if (paired) {
          i += 12;
          continue;
        }
        text.replace(i + 2, 4, "fffd");
      } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
        text.replace(i + 2, 4, "fffd");
      }
      i += 6;
      continue;
    }
    i += 2;
  }
  return i;
}

}  // namespace

void mend_answer_text(std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = mend_string(text, i);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < text.size() && number_char(text[end])) ++end;
      // "null" is four bytes; an overflowing number has at least five ("1e309").
      if (end - i >= 4 && overflows(std::string_view(text).substr(i, end - i)))
        text.replace(i, end - i, "null" + std::string(end - i - 4, ' '));
      i = end;
    } else {
      ++i;
    }
  }
}

std::expected<nlohmann::json, AnswerFault> parse_answer(std::string& text) {
  mend_answer_text(text);
  RepeatedMembers repeated;
  auto parsed = parse_json(text, repeated);
  if (!parsed)
    return std::unexpected(parsed.error().kind == JsonFault::Kind::too_deep ? AnswerFault::too_deep : AnswerFault::invalid);
  if (!repeated.empty()) return std::unexpected(AnswerFault::repeated_member);
  return std::move(*parsed);
}

}  // namespace qf::text
