/*
 * Checks how a sync call turns each kind of service answer into one error record for the page and
 * one warning line. It also checks the standalone rules for versions, ids, text size and titles.
 * Each ErrorMapping case scripts an answer on the list or get route, runs the matching call, and
 * compares three things: the error's JSON, the captured line, and whether the account still holds
 * its key. Other tests cover a missing key, a failing keychain, a refused key that is forgotten so
 * later calls send nothing, and a request that never gets an answer and is reported as offline.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "sync/draft_rules.hpp"
#include "sync/drafts.hpp"
#include "sync/sync_call.hpp"
#include "sync/versions.hpp"
#include "sync_service_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using qf::test::sync_lines;

class SyncCall : public qf::test::SyncServiceTest {};

// A well-formed id, so get calls pass the id check and reach the scripted route.
constexpr const char* kId = "0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9";

struct Refusal {
  const char* name;
  const char* route;  // scripted route: "GET /drafts" (list) or "GET /drafts/{id}" (get)
  json answer;
  json error;         // what the page receives
  std::string line;   // the one warning line
  // Only a 401 without a newer-client header drops the key, so most cases keep the default.
  bool key_kept = true;
};

class ErrorMapping : public qf::test::SyncServiceTest, public testing::WithParamInterface<Refusal> {};

TEST_P(ErrorMapping, EachAnswerBecomesOneRecordAndOneLogLine) {
  const auto& c = GetParam();
  service().script(c.route, c.answer);
  qf::sync::SyncResult result;
  const auto lines = sync_lines([&] {
    // The route string chooses the call, so the route scripted and the route called always agree.
    result = std::string(c.route) == "GET /drafts" ? qf::sync::list_drafts(account, "0.2.6")
                                                   : qf::sync::get_draft(account, "0.2.6", kId);
  });
  ASSERT_FALSE(result);
  // Parsing the dump compares by content, so member order in the error record does not matter.
  EXPECT_EQ(json::parse(ordered_json(result.error()).dump()), c.error);
  EXPECT_EQ(lines, std::vector<std::string>{c.line});
  EXPECT_EQ(account.key.has_value(), c.key_kept);
}

// 400 characters, longer than the 300 the message is cut to.
const std::string long_error(400, 'e');
// The log line keeps the status plus any reference, retry time or version. The reference ab/cd ef
// is logged as abcdef and a1b2-c3 as given, while one made of only slashes, dots and spaces is not
// logged. A 404 is missing only on get and a server error on list. A 429 without retry-after
// defaults to 60 s. A min-client header wins even on 200 or 401, and on 401 it keeps the key.
const Refusal refusals[] = {
    {"refused_key", "GET /drafts", {{"status", 401}},
     {{"kind", "notConnected"}, {"message", "This computer is not connected to QuillFrame."}},
     "sync: list drafts failed: not connected, HTTP 401", false},
    {"forbidden_with_reference", "GET /drafts", {{"status", 403}, {"body", {{"error", "Quota"}, {"reference", "ab/cd ef"}}}},
     {{"kind", "server"}, {"message", "Quota"}, {"reference", "ab/cd ef"}},
     "sync: list drafts failed: server error, HTTP 403, reference abcdef"},
    {"missing_draft", "GET /drafts/{id}", {{"status", 404}},
     {{"kind", "missing"}, {"message", "That draft is no longer on QuillFrame."}},
     "sync: get draft failed: draft not found, HTTP 404"},
    {"list_404_is_a_server_error", "GET /drafts", {{"status", 404}, {"body", "not json"}},
     {{"kind", "server"}, {"message", "QuillFrame could not do that right now."}, {"reference", nullptr}},
     "sync: list drafts failed: server error, HTTP 404"},
    {"conflict_where_none_is_expected", "GET /drafts", {{"status", 409}, {"body", {{"error", ""}}}},
     {{"kind", "server"}, {"message", ""}, {"reference", nullptr}}, "sync: list drafts failed: server error, HTTP 409"},
    {"too_large", "GET /drafts/{id}", {{"status", 413}},
     {{"kind", "tooLarge"}, {"message", "This script is too large to sync."}},
     "sync: get draft failed: too large, HTTP 413"},
    {"throttled_without_retry_after", "GET /drafts", {{"status", 429}},
     {{"kind", "throttled"}, {"message", "QuillFrame is busy. Syncing will try again shortly."}, {"retryAfter", 60}},
     "sync: list drafts failed: throttled, HTTP 429, retry after 60 s"},
    {"throttled_with_retry_after", "GET /drafts", {{"status", 429}, {"headers", {{"retry-after", "5"}}}},
     {{"kind", "throttled"}, {"message", "QuillFrame is busy. Syncing will try again shortly."}, {"retryAfter", 5}},
     "sync: list drafts failed: throttled, HTTP 429, retry after 5 s"},
    {"server_error_cut_to_300_characters", "GET /drafts", {{"status", 503}, {"body", {{"error", long_error}, {"reference", "a1b2-c3"}}}},
     {{"kind", "server"}, {"message", long_error.substr(0, 300)}, {"reference", "a1b2-c3"}},
     "sync: list drafts failed: server error, HTTP 503, reference a1b2-c3"},
    {"server_words_without_controls_or_direction_overrides", "GET /drafts",
     {{"status", 500}, {"body", {{"error", "\u202Etxt.exe\u202C\x1b[2J Quota\u0085 reached\u2066"}}}},
     {{"kind", "server"}, {"message", "txt.exe[2J Quota reached"}, {"reference", nullptr}},
     "sync: list drafts failed: server error, HTTP 500"},
    {"reference_with_nothing_to_log", "GET /drafts", {{"status", 500}, {"body", {{"reference", "/// ..."}}}},
     {{"kind", "server"}, {"message", "QuillFrame could not do that right now."}, {"reference", "/// ..."}},
     "sync: list drafts failed: server error, HTTP 500"},
    {"newer_client_on_success", "GET /drafts", {{"status", 200}, {"headers", {{"x-quillframe-min-client", "1.0.0"}}}, {"body", {{"drafts", json::array()}}}},
     {{"kind", "updateRequired"}, {"message", "Update QuillFrame Writer to keep syncing."}, {"minVersion", "1.0.0"}},
     "sync: list drafts failed: update required, HTTP 200, server asks for 1.0.0"},
    {"newer_client_on_refused_key_keeps_the_key", "GET /drafts", {{"status", 401}, {"headers", {{"x-quillframe-min-client", " V0.3.0+build.7 "}}}},
     {{"kind", "updateRequired"}, {"message", "Update QuillFrame Writer to keep syncing."}, {"minVersion", "0.3.0"}},
     "sync: list drafts failed: update required, HTTP 401, server asks for 0.3.0"},
    {"cut_body", "GET /drafts", {{"status", 200}, {"cutBody", true}, {"body", {{"drafts", json::array({{{"id", "x"}}})}}}},
     {{"kind", "server"}, {"message", "QuillFrame answered in a way this version does not understand."}, {"reference", nullptr}},
     "sync: list drafts failed: server error, HTTP 200"},
    {"unreadable_success", "GET /drafts", {{"status", 200}, {"body", {{"drafts", json::object()}}}},
     {{"kind", "server"}, {"message", "QuillFrame answered in a way this version does not understand."}, {"reference", nullptr}},
     "sync: list drafts failed: server error, HTTP 200"},
    {"draft_without_title", "GET /drafts/{id}", {{"status", 200}, {"body", {{"draft", {{"id", kId}, {"status", "s"}, {"created_at", "c"}, {"updated_at", "u"}, {"fountain_source", ""}}}}}},
     {{"kind", "server"}, {"message", "QuillFrame answered in a way this version does not understand."}, {"reference", nullptr}},
     "sync: get draft failed: server error, HTTP 200"},
};
INSTANTIATE_TEST_SUITE_P(Answers, ErrorMapping, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncCall, NoKeyOrNoKeychainSendsNothing) {
  // With no key, the call fails as notConnected without sending.
  account.key.reset();
  auto lines = sync_lines([&] {
    EXPECT_EQ(qf::sync::list_drafts(account, "0.2.6").error().kind, qf::sync::SyncKind::notConnected);
  });
  EXPECT_EQ(lines, std::vector<std::string>{"sync: list drafts failed: not connected"});
  account.key = "qfk_test";
  // A keychain failure is a kind of its own, and its "locked" detail reaches neither the record
  // nor the line.
  account.keychain_fails = true;
  lines = sync_lines([&] {
    EXPECT_EQ(ordered_json(qf::sync::list_drafts(account, "0.2.6").error()).dump(),
              R"({"kind":"keychain","message":"The system keychain could not be read."})");
  });
  EXPECT_EQ(lines, std::vector<std::string>{"sync: list drafts failed: keychain"});
  // Neither case reached the service.
  EXPECT_EQ(request_count(), 0u);
}

TEST_F(SyncCall, ARefusedKeyIsForgottenAndTheNextCallSendsNothing) {
  service().script("GET /drafts", {{"status", 401}});
  EXPECT_FALSE(qf::sync::list_drafts(account, "0.2.6"));
  // The refused key is passed to forget_refused, which clears account.key in TestAccount.
  EXPECT_EQ(account.forgotten, std::vector<std::string>{"qfk_test"});
  EXPECT_EQ(qf::sync::list_drafts(account, "0.2.6").error().kind, qf::sync::SyncKind::notConnected);
  // Only the first call reached the service.
  EXPECT_EQ(request_count(), 1u);
}

TEST_F(SyncCall, NoAnswerIsOffline) {
  service().script("GET /drafts", {{"hang", true}});
  auto pending = std::async(std::launch::async, [&] { return qf::sync::list_drafts(account, "0.2.6"); });
  // Waits up to about 2 s for the request to arrive, so the close below ends a request already in
  // flight.
  for (int i = 0; i < 200 && request_count() == 0; ++i) std::this_thread::sleep_for(10ms);
  std::vector<std::string> lines = sync_lines([&] {
    account.http->close();  // ends the hanging request as the time-out would
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
  });
  EXPECT_EQ(ordered_json(pending.get().error()).dump(), R"({"kind":"offline","message":"Can't reach QuillFrame."})");
  EXPECT_EQ(lines, std::vector<std::string>{"sync: list drafts failed: no answer"});
}

TEST(SyncRules, AnAnswerWithoutTheServicesHeaderIsNotTheServices) {
  qf::account::Reply reply{200, json::object(), std::nullopt, std::nullopt};
  // A Reply without min_client is not taken as the service's, so unreadable reports offline. Once
  // min_client is present, even empty, the same answer is a server error.
  EXPECT_EQ(qf::sync::unreadable(reply).kind, qf::sync::SyncKind::offline);
  reply.min_client = "";
  EXPECT_EQ(qf::sync::unreadable(reply).kind, qf::sync::SyncKind::server);
}

TEST(SyncRules, VersionsIdsSizesAndTitles) {
  using qf::sync::newer_client_needed;
  // A client at or above the asked version needs nothing, and a leading v is accepted.
  EXPECT_EQ(newer_client_needed("0.2.6", "0.2.6"), std::nullopt);
  EXPECT_EQ(newer_client_needed("v0.2.5", "0.2.6"), std::nullopt);
  // Anything that is not exactly three numeric parts, or has a part too large, is ignored rather
  // than forcing an update.
  for (const char* none : {"0.3", "0.3.0.1", "1..0", "abc", "-1.0.0", "1.0.x", "99999999999999999999.0.0"})
    EXPECT_EQ(newer_client_needed(std::string(none), "0.2.6"), std::nullopt) << none;
  // Surrounding spaces, a leading V or vV, build metadata and a pre-release suffix are stripped,
  // and leading zeros dropped, so vV1.04.0-beta gives 1.4.0.
  EXPECT_EQ(newer_client_needed("  V0.3.0+build.7 ", "0.2.6"), "0.3.0");
  EXPECT_EQ(newer_client_needed("vV1.04.0-beta", "0.2.6"), "1.4.0");
  EXPECT_EQ(qf::sync::app_version(), "0.2.6");

  using qf::sync::well_formed_id;
  // Hex digits in either case pass in the 8-4-4-4-12 grouping. A trailing character, braces,
  // missing dashes, a non-hex digit or path text all fail.
  EXPECT_TRUE(well_formed_id(kId));
  EXPECT_TRUE(well_formed_id("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"));
  for (std::string bad : {std::string(kId) + "x", "{" + std::string(kId) + "}", std::string("0a1b2c3d4e5f40618293a4b5c6d7e8f9"),
                          std::string("0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8fg"), std::string("../../../../../../../../me"),
                          std::string("0a1b2c3d-4e5f-4061-8293-a4b5c6d7/../")})
    EXPECT_FALSE(well_formed_id(bad)) << bad;

  using qf::sync::within_sync_limit;
  // Exactly 900,000 passes and one more fails. The count is of units, not bytes: each repeated
  // two-byte sequence below counts one unit and each four-byte sequence two.
  EXPECT_TRUE(within_sync_limit(std::string(900'000, 'a')));
  EXPECT_FALSE(within_sync_limit(std::string(900'001, 'a')));
  std::string accented;
  for (int i = 0; i < 450'001; ++i) accented += "\xc3\xa9";  // 900,002 bytes, 450,001 units
  EXPECT_TRUE(within_sync_limit(accented));
  std::string astral;
  for (int i = 0; i < 450'001; ++i) astral += "\xf0\x9f\x8e\xac";  // 900,002 units
  EXPECT_FALSE(within_sync_limit(astral));

  using qf::sync::title_for_server;
  // A title that is blank after trimming becomes Untitled.
  EXPECT_EQ(title_for_server(" \t\xc2\xa0"), "Untitled");
  // Titles are cut to 200. A character that would cross 200 is dropped whole, and the cut is
  // trimmed again, so 199 a followed by " bbb" gives 199 a.
  EXPECT_EQ(title_for_server(std::string(250, 'a')), std::string(200, 'a'));
  EXPECT_EQ(title_for_server(std::string(199, 'a') + "\xf0\x9f\x8e\xac" + "b"), std::string(199, 'a'));
  EXPECT_EQ(title_for_server(std::string(199, 'a') + " bbb"), std::string(199, 'a'));
}

}  // namespace
