// Reducing an answer of the web service to a Reply, and the error records made from refusals.
#include <gtest/gtest.h>

#include "account/account_error.hpp"
#include "account/transport.hpp"
#include "platform/https_client.hpp"

using namespace qf::account;
using qf::platform::HttpsResponse;

namespace {

// As the cases expect, only digits, with at most one leading plus and outer spaces or tabs, give a
// value. The value must also fit 64 bits: 18446744073709551615 is the largest uint64, and one more
// gives nothing. Signs alone, fractions, inner spaces, the date form and control or non-ASCII
// bytes are all rejected.
TEST(RetryAfter, ReadsWholeSecondsOnly) {
  struct Case {
    const char* raw;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"120", 120},
      {"  +120\t", 120},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"-5", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"1.5", std::nullopt},
      {"++1", std::nullopt},
      {"1 2", std::nullopt},
      {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
      {"12\xc3\xa9", std::nullopt},  // a byte above 0x7E
      {"12\x01", std::nullopt},
  };
  // The streamed raw text names a failing case, and an empty raw shows up as ''.
  for (const auto& c : cases) EXPECT_EQ(parse_retry_after(c.raw), c.want) << "'" << c.raw << "'";
}

// Outer spaces are trimmed. A blank header yields empty text, which is kept apart from nullopt. A
// byte above 0x7E, or DEL, rejects the whole value.
TEST(MinClient, TrimmedVisibleTextOrAbsent) {
  EXPECT_EQ(parse_min_client(" 0.2.7 "), "0.2.7");
  EXPECT_EQ(parse_min_client("   "), "");
  EXPECT_EQ(parse_min_client("0.2\xc3\xa9"), std::nullopt);
  EXPECT_EQ(parse_min_client("0.2\x7f"), std::nullopt);
}

// Builds an HttpsResponse from its parts. A nullopt body is a body that was not read to its end,
// as the case names put it.
HttpsResponse response(long status, std::vector<std::pair<std::string, std::string>> headers,
                       std::optional<std::string> body) {
  HttpsResponse r;
  r.status = status;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

// reply_of copies the status unchanged and parses the body only when all of it is JSON. It reads
// each header from its first occurrence, matched without regard to case, so an unusable first
// Retry-After is not replaced by a later, valid one.
TEST(ReplyOf, KeepsStatusReadsBodyAndFirstHeaders) {
  struct Case {
    const char* name;
    HttpsResponse in;
    std::uint16_t status;
    nlohmann::json body;
    std::optional<std::uint64_t> retry_after;
    std::optional<std::string> min_client;
  };
  // The failures that leave a null body are: an empty body, non-JSON text, an unread body and a
  // duplicated member name. A number too large to represent becomes null only in its own member,
  // and the rest of the body still reads.
  const Case cases[] = {
      {"204 without a body", response(204, {}, ""), 204, nullptr, std::nullopt, std::nullopt},
      {"JSON body", response(200, {}, R"({"a":1})"), 200, {{"a", 1}}, std::nullopt, std::nullopt},
      {"body not JSON", response(500, {}, "<html>"), 500, nullptr, std::nullopt, std::nullopt},
      {"body not read to its end", response(200, {}, std::nullopt), 200, nullptr, std::nullopt, std::nullopt},
      {"only the first retry-after counts",
       response(429, {{"Retry-After", " 7"}, {"retry-after", "9"}}, "{}"), 429, nlohmann::json::object(), 7,
       std::nullopt},
      {"a bad first retry-after is not replaced by a later one",
       response(429, {{"retry-after", "soon"}, {"retry-after", "9"}}, "{}"), 429, nlohmann::json::object(),
       std::nullopt, std::nullopt},
      {"blank min-client header is present and empty",
       response(426, {{"X-QuillFrame-Min-Client", "  "}}, ""), 426, nullptr, std::nullopt, ""},
      {"3xx comes back as a reply", response(302, {{"location", "https://elsewhere/"}}, ""), 302, nullptr,
       std::nullopt, std::nullopt},
      {"a member named twice makes the body unreadable",
       response(409, {}, R"({"draft":{"id":"1","fountain_source":"a","fountain_source":"b"}})"), 409, nullptr,
       std::nullopt, std::nullopt},
      {"a lone surrogate reads as U+FFFD and a huge number in any member as null",
       response(200, {}, R"({"t":"\udc00","n":-1e999})"), 200, {{"t", "\xef\xbf\xbd"}, {"n", nullptr}}, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The reply is compared field by field, so a failing case shows which field went wrong.
    Reply r = reply_of(c.in);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    EXPECT_EQ(r.retry_after, c.retry_after) << c.name;
    EXPECT_EQ(r.min_client, c.min_client) << c.name;
  }
}

// A Reply as the service would give it, with no min-client header.
Reply reply(std::uint16_t status, nlohmann::json body, std::optional<std::uint64_t> retry = std::nullopt) {
  return Reply{status, std::move(body), retry, std::nullopt};
}

// A 429 becomes throttled, with retryAfter 60 when the header is missing. Any other refusal
// becomes server. The service's error text replaces the default message only when it is a string,
// even an empty one. The reference is kept only when it is a string.
TEST(ErrorRecords, FromRefusalsAsThePageReceivesThem) {
  using J = nlohmann::ordered_json;
  struct Case {
    const char* name;
    AccountError error;
    const char* json;
  };
  const Case cases[] = {
      {"429 bare", error_of(reply(429, nullptr)),
       R"({"kind":"throttled","message":"Too many attempts. Try again later.","retryAfter":60})"},
      {"429 with words and retry-after", error_of(reply(429, {{"error", "Slow down."}}, 120)),
       R"({"kind":"throttled","message":"Slow down.","retryAfter":120})"},
      {"500 bare", error_of(reply(500, nullptr)),
       R"({"kind":"server","message":"QuillFrame could not do that right now.","reference":null})"},
      {"500 empty error, full reference kept whole",
       error_of(reply(500, {{"error", ""}, {"reference", "ABCDEFGH1234"}})),
       R"({"kind":"server","message":"","reference":"ABCDEFGH1234"})"},
      {"reference not a string", error_of(reply(503, {{"error", "Down."}, {"reference", 42}})),
       R"({"kind":"server","message":"Down.","reference":null})"},
      {"error not a string", error_of(reply(400, {{"error", 3}})),
       R"({"kind":"server","message":"QuillFrame could not do that right now.","reference":null})"},
      {"malformed", malformed(),
       R"({"kind":"server","message":"QuillFrame answered in a way this version does not understand.","reference":null})"},
      {"offline", AccountError::of(ErrorKind::offline, "Could not reach QuillFrame: x"),
       R"({"kind":"offline","message":"Could not reach QuillFrame: x"})"},
      {"keychain", AccountError::of(ErrorKind::keychain, "locked"), R"({"kind":"keychain","message":"locked"})"},
      {"cancelled", AccountError::of(ErrorKind::cancelled, "Connecting was cancelled."),
       R"({"kind":"cancelled","message":"Connecting was cancelled."})"},
  };
  // The conversion to J uses AccountError's own JSON form, which is the record the page receives.
  for (const auto& c : cases) EXPECT_EQ(J(c.error).dump(), c.json) << c.name;
}

// shown_text removes ESC, CR, BEL, DEL, the C1 controls and the embedding, override and isolate
// marks. Tab and line feed stay. Only the escape byte goes, so the visible "[31m" that followed it
// stays. U+200F and U+2070 pass through untouched.
TEST(ErrorRecords, ServiceWordsReachThePageWithoutControlsOrDirectionOverrides) {
  struct Case {
    const char* name;
    std::string from_service;
    std::string shown;
  };
  const Case cases[] = {
      {"C0 controls, DEL and escape sequences", "Quota\x1b[31m reached\x07\x7f\r", "Quota[31m reached"},
      {"tab and line feed stay", "Line one\n\tLine two", "Line one\n\tLine two"},
      {"C1 controls", "Next\u0085line\u009b", "Nextline"},
      {"embeddings, overrides and isolates", "\u202Efdp.exe\u202C \u202A\u202B\u202D\u2066\u2067\u2068x\u2069",
       "fdp.exe x"},
      {"other text untouched", "Caf\u00e9 \u2014 \u05e9\u05dc\u05d5\u05dd \u200f\u2070", "Caf\u00e9 \u2014 \u05e9\u05dc\u05d5\u05dd \u200f\u2070"},
  };
  // Each text is checked directly and through the 500 and 429 paths, so both kinds of message are
  // filtered the same way.
  for (const auto& c : cases) {
    EXPECT_EQ(shown_text(c.from_service), c.shown) << c.name;
    EXPECT_EQ(error_of(reply(500, {{"error", c.from_service}})).message, c.shown) << c.name;
    EXPECT_EQ(error_of(reply(429, {{"error", c.from_service}})).message, c.shown) << c.name;
  }
}

}  // namespace
