/*
 * Exercises the qf::sync draft and editing-session calls against the fake web service from
 * SyncServiceTest. For each call it checks the answer the page gets, the request body that was
 * sent, and the warning lines that were logged. One test follows a draft through a stored push, a
 * stale push that meets a conflict, and a push that settles the conflict. Malformed ids and
 * oversized texts must fail before any request is made. Sessions are joined through check_in,
 * which records each draft in a SessionRegistry, and ended through leave_all, which drains that
 * registry within a time bound.
 */
#include <gtest/gtest.h>

#include "sync/drafts.hpp"
#include "sync/editing_sessions.hpp"
#include "sync_service_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using qf::sync::PushRequest;
using qf::sync::SyncKind;
using qf::test::sync_lines;

// Each test gets its own SessionRegistry, so drafts joined in one test never reach leave_all in
// another.
class Drafts : public qf::test::SyncServiceTest {
 protected:
  qf::sync::SessionRegistry registry;
  // Reads the newest request the fake service recorded, so each test calls it right after the call
  // it checks.
  json last_request() { return service().requests().back(); }
};

TEST_F(Drafts, PushIsStoredAStalePushGetsTheNewerDraftAndASettledConflictIsMarked) {
  const json seeded = seed_draft("INT. HOUSE - DAY\n");
  const std::string id = seeded["id"];
  // The base is the updated_at the service gave when seeding. The last field is false here and
  // true in the settling push below, where it makes the service replace its newer text.
  auto stored = qf::sync::push(account, "0.2.6", PushRequest{id, "INT. HOUSE - NIGHT\n", seeded["updated_at"], false});
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ((*stored)["state"], "stored");
  // A stored answer carries no draft text: logline is null and fountainSource is absent.
  EXPECT_EQ((*stored)["draft"]["logline"], nullptr);
  EXPECT_FALSE((*stored)["draft"].contains("fountainSource"));
  // The body uses the service's snake_case names, with keys in sorted order because json::dump
  // writes an object that way.
  const json sent{{"base_updated_at", seeded["updated_at"]}, {"fountain_source", "INT. HOUSE - NIGHT\n"}};
  EXPECT_EQ(last_request()["body"], sent.dump());
  // The service's updated_at comes back to the page as updatedAt. This newer stamp is the base the
  // settling push must send.
  const std::string newer = (*stored)["draft"]["updatedAt"];
  EXPECT_NE(newer, seeded["updated_at"]);

  // Pushed again from the old base: the service holds a newer text, which the page receives whole.
  auto conflict = qf::sync::push(account, "0.2.6", PushRequest{id, "mine", seeded["updated_at"], false});
  ASSERT_TRUE(conflict);
  EXPECT_EQ((*conflict)["state"], "conflict");
  EXPECT_EQ((*conflict)["draft"]["fountainSource"], "INT. HOUSE - NIGHT\n");
  EXPECT_EQ((*conflict)["draft"]["updatedAt"], newer);

  // The conflict settled in favour of this computer.
  auto settled = qf::sync::push(account, "0.2.6", PushRequest{id, "mine", newer, true});
  ASSERT_TRUE(settled);
  EXPECT_EQ((*settled)["state"], "stored");
  // Settling sends snapshot_replaced, and the get that follows shows the service now holds this
  // computer's text.
  EXPECT_EQ(last_request()["json"]["snapshot_replaced"], true);
  EXPECT_EQ(qf::sync::get_draft(account, "0.2.6", id).value()["fountainSource"], "mine");
}

TEST_F(Drafts, CreatingTakesTheTitleAsTheServiceWantsItAndAnswersTheNewDraft) {
  // Both spaces are trimmed from the title before it is sent, so "  Pilot  " goes out, and comes
  // back, as "Pilot".
  auto created = qf::sync::create_draft(account, "0.2.6", {"  Pilot  ", "FADE IN:\n"});
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ((*created)["title"], "Pilot");
  EXPECT_EQ(last_request()["body"], R"({"fountain_source":"FADE IN:\n","title":"Pilot"})");
  // The list holds exactly the created draft, because SetUp resets the service for every test.
  const auto list = qf::sync::list_drafts(account, "0.2.6").value();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], (*created)["id"]);
}

TEST_F(Drafts, MalformedIdsAndTextsOverTheLimitAreRefusedWithoutARequest) {
  // A path-like id fails the id check, so get, push, check-in and leave all answer missing without
  // contacting the service.
  const std::string bad = "../../me";
  // One byte past the 900,000 limit.
  const std::string over(900'001, 'a');
  std::vector<std::pair<std::string, qf::sync::SyncResult>> results;
  // All six calls run inside sync_lines, so each refusal's single warning line is captured in call
  // order.
  const auto lines = sync_lines([&] {
    results.emplace_back("get", qf::sync::get_draft(account, "0.2.6", bad));
    results.emplace_back("push", qf::sync::push(account, "0.2.6", PushRequest{bad, "x", "t", false}));
    results.emplace_back("check-in", qf::sync::check_in(account, registry, "0.2.6", bad, true, false));
    results.emplace_back("leave", qf::sync::leave(account, registry, "0.2.6", bad));
    // A well-formed id here isolates the size check: only the text is refused.
    results.emplace_back("push-large", qf::sync::push(account, "0.2.6",
                                                      PushRequest{"0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9", over, "t", false}));
    results.emplace_back("create-large", qf::sync::create_draft(account, "0.2.6", {"t", over}));
  });
  // The first four results are the id refusals. Each is reported as missing, the same kind a draft
  // gone from the service produces.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(results[i].second.error().kind, SyncKind::missing) << results[i].first;
  EXPECT_EQ(results[4].second.error().kind, SyncKind::tooLarge);
  EXPECT_EQ(results[5].second.error().message, "This script is too large to sync.");
  EXPECT_EQ(lines, (std::vector<std::string>{"sync: get draft failed: draft not found", "sync: push failed: draft not found",
                                             "sync: session check in failed: draft not found",
                                             "sync: session leave failed: draft not found", "sync: push failed: too large",
                                             "sync: create draft failed: too large"}));
  // Zero requests shows that every refusal was decided on this computer.
  EXPECT_EQ(request_count(), 0u);
}

TEST_F(Drafts, CheckInJoinsTakesOverAndPresenceCanBeOff) {
  const std::string id = seed_draft("x")["id"];
  // The script names a lock held elsewhere and one other viewer. The answer below has two entries
  // in others, with the scripted viewer at index 1.
  service().control("session", {{"id", id},
                                {"lock", {{"mine", false}, {"label", "Laptop"}, {"kind", "desktop"}, {"expires_at", "t"}}},
                                {"others", {{{"kind", "web"}, {"label", "Browser"}, {"last_seen_at", "t"}}}}});
  // Here wants_edit is true and take_over is false, as the request body below confirms.
  auto state = qf::sync::check_in(account, registry, "0.2.6", id, true, false).value();
  EXPECT_EQ(state["lock"]["mine"], false);
  // The service's "last_seen_at" reaches the page as "lastSeenAt", as given.
  ASSERT_EQ(state["others"].size(), 2u);
  EXPECT_EQ(state["others"][1]["label"], "Browser");
  EXPECT_EQ(state["others"][1]["kind"], "web");
  EXPECT_TRUE(state["others"][1]["lastSeenAt"].is_string() && !state["others"][1]["lastSeenAt"].empty());
  EXPECT_EQ(last_request()["body"], R"({"take_over":false,"wants_edit":true})");
  // With take_over true, the lock becomes this computer's.
  state = qf::sync::check_in(account, registry, "0.2.6", id, true, true).value();
  EXPECT_EQ(state["lock"]["mine"], true);

  // A 404 on the session route turns presence off instead of failing: check_in answers null and
  // logs an info line.
  service().script("POST /drafts/{id}/session", {{"status", 404}});
  qf::sync::SessionRegistry fresh;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(qf::sync::check_in(account, fresh, "0.2.6", id, true, false).value().is_null());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[INFO] sync: session check in: not available (HTTP 404), presence is off"), std::string::npos);
  // The failed check-in joined nothing. The first registry holds the draft once, although check_in
  // succeeded twice.
  EXPECT_TRUE(fresh.take_all().empty());
  EXPECT_EQ(registry.take_all(), std::vector<std::string>{id});
}

TEST_F(Drafts, LeaveAllGoesInIdOrderAndARefusedKeyStopsTheRequests) {
  // The ids are joined out of order. leave_all sends them sorted, so …001 goes first.
  const std::vector<std::string> ids = {"00000000-0000-0000-0000-000000000003", "00000000-0000-0000-0000-000000000001",
                                        "00000000-0000-0000-0000-000000000002"};
  for (const auto& id : ids) registry.joined(id);
  // Once …002 gets a 401, the key counts as refused and …003 is never sent.
  service().script("DELETE /drafts/00000000-0000-0000-0000-000000000002/session", {{"status", 401}});
  const auto lines = sync_lines([&] { qf::sync::leave_all(account, registry, "0.2.6", 1500ms); });
  const auto seen = service().requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["path"], "/drafts/00000000-0000-0000-0000-000000000001/session");
  EXPECT_EQ(seen[1]["method"], "DELETE");
  // Only the refused request carries an HTTP status. The remaining id fails locally as not
  // connected. The …001 leave succeeded and logs nothing.
  EXPECT_EQ(lines, (std::vector<std::string>{"sync: session leave failed: not connected, HTTP 401",
                                             "sync: session leave failed: not connected"}));
  // The registry is drained even though two leaves failed.
  EXPECT_TRUE(registry.take_all().empty());
}

TEST_F(Drafts, LeaveAllKeepsItsBoundWhenTheServiceNeverAnswers) {
  // Every DELETE hangs, so only the 1500 ms bound can end leave_all.
  registry.joined("00000000-0000-0000-0000-000000000001");
  registry.joined("00000000-0000-0000-0000-000000000002");
  service().script("DELETE /drafts/{id}/session", {{"hang", true}});
  const auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  qf::sync::leave_all(account, registry, "0.2.6", 1500ms);
  const std::string log = testing::internal::GetCapturedStderr();
  const auto took = std::chrono::steady_clock::now() - start;
  // Landing within 100 ms of the bound shows leave_all waited the bound out rather than returning
  // early.
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 5s);  // a hang guard, far above the bound
  EXPECT_NE(log.find("[INFO] sync: leaving sessions took too long, the server will let them lapse"), std::string::npos);
  // The registry is drained even though no leave finished.
  EXPECT_TRUE(registry.take_all().empty());
  account.http->close();  // lets the abandoned request end before the transport goes
}

}  // namespace
