/*
 * Checks three helpers by example: lossy UTF-8 decoding with its validity test, cutting a UTF-8
 * prefix by a byte or character limit, and bounded, which runs work under a time limit. Each lossy
 * row goes through both lossy_utf8 and is_valid_utf8, so one table also pins that input is valid
 * exactly when decoding changes nothing. The bounded tests time themselves with the steady clock,
 * to show that a late worker is not waited for and that a throwing worker ends the wait early.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "files/bounded.hpp"
#include "text/utf8.hpp"

using namespace std::chrono_literals;

namespace {

// One lossy row: label names the generated test, bytes is the input, and text is the expected
// decoded string.
struct LossyCase {
  const char* label;
  std::string bytes;
  std::string text;
};

class LossyUtf8 : public testing::TestWithParam<LossyCase> {};

TEST_P(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
  const auto& c = GetParam();
  EXPECT_EQ(qf::text::lossy_utf8(c.bytes), c.text);
  // Validity is derived from the row itself: the input counts as valid exactly when decoding left
  // it unchanged, so every row with a replacement must also be reported invalid.
  EXPECT_EQ(qf::text::is_valid_utf8(c.bytes), c.bytes == c.text);
}

// The replacement sequence expected in place of each invalid sequence.
const std::string fffd = "\xEF\xBF\xBD";
// The counts show how bad bytes are grouped: a truncated three-byte start together with its one
// good continuation gives a single replacement, while the surrogate and overlong rows give one
// replacement per byte.
const LossyCase lossy_cases[] = {
    {"valid", "caf\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
    {"lone_byte", "caf\xE9", "caf" + fffd},
    {"truncated_three_byte", "a\xE2\x80z", "a" + fffd + "z"},
    {"two_bad_bytes", "\xFF\xFE", fffd + fffd},
    {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
    {"overlong", "\xC0\xAF", fffd + fffd},
    {"long_ascii_run_then_bad", std::string(37, 'a') + "\x80", std::string(37, 'a') + fffd},
};

// The label becomes the generated test's name, so each label must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Files, LossyUtf8, testing::ValuesIn(lossy_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Utf8Prefix, CutsBetweenCharactersByBytesOrByCharacters) {
  using qf::text::Unit;
  using qf::text::utf8_prefix;
  struct Case {
    std::string text;
    std::size_t limit;
    Unit unit;
    std::string kept;
  };
  const std::string e = "\xC3\xA9", film = "\xF0\x9F\x8E\xAC";
  // A byte limit never splits a character: a limit of 4 on "caf" plus a two-byte character would
  // end mid-character, so only the three ASCII bytes are kept. A character limit counts whole
  // characters: a limit of 2 on a four-byte character plus "ab" keeps 5 bytes.
  const Case cases[] = {
      {"scene", 10, Unit::bytes, "scene"},                  // within the limit: whole
      {"scene", 3, Unit::bytes, "sce"},
      {"caf" + e, 4, Unit::bytes, "caf"},                   // the limit falls inside "é": it goes whole
      {"caf" + e, 5, Unit::bytes, "caf" + e},
      {film + "x", 3, Unit::bytes, ""},                     // nothing fits before the four-byte character
      {"", 0, Unit::bytes, ""},
      {e + e + e, 2, Unit::characters, e + e},              // characters, not bytes
      {film + "ab", 2, Unit::characters, film + "a"},
      {"abc", 3, Unit::characters, "abc"},
      {"abc", 0, Unit::characters, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_prefix(c.text, c.limit, c.unit), c.kept) << c.text << " " << c.limit;
  }
}

TEST(Bounded, AnswersTheResultThatComesInTime) {
  EXPECT_EQ(qf::files::bounded([] { return 42; }, 2000ms), 42);
}

TEST(Bounded, AnswersNothingWhenTheTimeRunsOutAndDoesNotWaitForTheWorker) {
  // The worker holds its own copy of the shared future, so the shared state stays alive for as
  // long as the worker is still waiting on it.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  const auto start = std::chrono::steady_clock::now();
  const auto result = qf::files::bounded(
      [released] {
        released.wait();
        return 1;
      },
      100ms);
  EXPECT_FALSE(result);
  // At least the full 100 ms passed, so bounded waited out its limit before answering nothing.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  release->set_value();  // the late result is dropped by the worker
}

TEST(Bounded, WorkThatThrowsAnswersNothingAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  // A 60 s limit checked against a 30 s bound shows that a throwing worker ends the wait at once
  // instead of being treated as a slow one.
  const auto result = qf::files::bounded([]() -> int { throw std::runtime_error("x"); }, 60s);
  EXPECT_FALSE(result);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

}  // namespace
