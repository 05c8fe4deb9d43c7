// The transport against the fake web service over real HTTPS (the test CA): what is sent, what comes
// back, and what is never done (following a redirect, trusting another certificate, outliving close).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "account/answer_limits.hpp"
#include "account/transport.hpp"
#include "fake_service.hpp"

using namespace qf::account;
using namespace std::chrono_literals;

namespace {

// One fake web service serves the whole suite: it is created once, checked and reset before each
// test, and deleted after the last one. Each test gets a fresh transport pointed at the service's
// origin.
class TransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new qf::test::FakeWebService(); }
  static void TearDownTestSuite() { delete service_; }
  void SetUp() override {
    ASSERT_TRUE(service_->ready()) << "the fake web service did not start";
    // The tests below count requests() and index it from 0, which depends on each test starting
    // from a reset service.
    service_->reset();
    transport_ = *HttpTransport::create(service_->origin());
  }
  static qf::test::FakeWebService* service_;
  std::shared_ptr<HttpTransport> transport_;
};
// Definition of the suite-wide static, which SetUpTestSuite fills in.
qf::test::FakeWebService* TransportTest::service_ = nullptr;

// A nlohmann::json object keeps its members sorted by key, so {b:2, a:null} goes out compact as
// {"a":null,"b":2}. The key goes out as a Bearer credential, with a user agent that names the
// build version.
TEST_F(TransportTest, SendsPathUnderPrefixWithAgentKeyAndCompactJson) {
  service_->script("POST /x", {{"status", 201}, {"body", {{"ok", true}}}});
  auto reply = transport_->post("/x", "qfk_abc", nlohmann::json{{"b", 2}, {"a", nullptr}});
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(reply->body, (nlohmann::json{{"ok", true}}));
  EXPECT_EQ(reply->min_client, "0.1.0");  // the service's default header
  auto seen = service_->requests().at(0);
  EXPECT_EQ(seen["path"], "/x");
  EXPECT_EQ(seen["headers"]["user-agent"], "QuillFrame-Writer/" + std::string(qf::build::version));
  EXPECT_EQ(seen["headers"]["authorization"], "Bearer qfk_abc");
  EXPECT_EQ(seen["headers"]["content-type"], "application/json");
  EXPECT_EQ(seen["body"], R"({"a":null,"b":2})");
}

// Without a key, no authorization header is sent at all. A null body is sent as the four
// characters null, not as an empty body. The route is not scripted, and the service answers it
// with 401.
TEST_F(TransportTest, PostWithoutKeyAndNullBodySendsNoCredentialAndTheTextNull) {
  auto reply = transport_->post("/link/revoke", std::nullopt, nullptr);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 401);
  auto seen = service_->requests().at(0);
  EXPECT_FALSE(seen["headers"].contains("authorization"));
  EXPECT_EQ(seen["body"], "null");
}

// Both verbs arrive with an empty body.
TEST_F(TransportTest, GetAndDeleteSendNoBody) {
  ASSERT_TRUE(transport_->get("/me", "k"));
  ASSERT_TRUE(transport_->del("/drafts/1/session", "k"));
  auto seen = service_->requests();
  EXPECT_EQ(seen.at(0)["method"], "GET");
  EXPECT_EQ(seen.at(1)["method"], "DELETE");
  EXPECT_EQ(seen.at(0)["body"], "");
  EXPECT_EQ(seen.at(1)["body"], "");
}

// The 307 comes back as the reply itself. Only one request is recorded, so the bearer key never
// reached the redirect target.
TEST_F(TransportTest, RedirectIsAReplyAndItsTargetReceivesNothing) {
  service_->script("GET /me", {{"status", 307}, {"headers", {{"location", service_->origin() + "/api/v1/target"}}}});
  auto reply = transport_->get("/me", "qfk_secret");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 307);
  EXPECT_EQ(service_->requests().size(), 1u);
}

// cutBody ends the body early. The status and the retry-after header still arrive, and only the
// body turns to null.
TEST_F(TransportTest, CutOrUnreadableBodyKeepsStatusAndHeadersWithNullBody) {
  service_->script("GET /me", {{"status", 200}, {"headers", {{"retry-after", "5"}}}, {"body", {{"user", "x"}}}, {"cutBody", true}});
  auto reply = transport_->get("/me", "k");
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(reply->body.is_null());
  EXPECT_EQ(reply->retry_after, 5u);
}

// With refuse the service drops the connection. The transport turns that into an offline error
// that keeps the client's own description after the fixed prefix.
TEST_F(TransportTest, NoAnswerIsOfflineWithTheClientsDescription) {
  service_->script("GET /me", {{"refuse", true}});
  auto refused = transport_->get("/me", "k");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::offline);
  EXPECT_TRUE(refused.error().message.starts_with("Could not reach QuillFrame: ")) << refused.error().message;
}

// A certificate the test CA did not sign makes the TLS handshake fail before any request goes out,
// so no /me request is ever recorded.
TEST_F(TransportTest, CertificateTheTestCaDidNotSignIsOfflineAndTheServiceGetsNoKey) {
  service_->control("certificate", {{"name", "stranger"}});
  auto reply = transport_->get("/me", "qfk_secret");
  // The trusted certificate is restored before any ASSERT can return early, so a failure here
  // cannot leave later tests talking to the wrong certificate.
  service_->control("certificate", {{"name", "trusted"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, ErrorKind::offline);
  for (const auto& seen : service_->requests()) EXPECT_NE(seen["path"], "/me");
}

TEST_F(TransportTest, CloseEndsAHangingRequestAtOnceAndRefusesLaterOnes) {
  service_->script("GET /me", {{"hang", true}});
  auto pending = std::async(std::launch::async, [this] { return transport_->get("/me", "k"); });
  // Wait until the request is in (the service records it), then close.
  for (int i = 0; i < 200 && service_->requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(service_->requests().size(), 1u) << "the request never reached the service";
  // Timing starts only once the request is known to be in, so the figure measures close alone.
  const auto start = std::chrono::steady_clock::now();
  transport_->close();
  ASSERT_EQ(pending.wait_for(2s), std::future_status::ready);
  // Under 500 ms shows that close cut the hanging request itself, rather than waiting out the
  // transport's time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  auto hung = pending.get();
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error().kind, ErrorKind::offline);
  // After close, even a request to a route that answers fails.
  EXPECT_FALSE(transport_->get("/me", "k"));
}

// The time-out covers the whole request, body included (a short one here; the transport's is 20 s).
TEST_F(TransportTest, TimeOutAfterTheHeadersKeepsTheReplyAndBeforeThemIsNoAnswer) {
  // Built directly, without the transport, so the time-out can be 1 s and the test CA is named
  // explicitly.
  auto client = *qf::platform::HttpsClient::create({"t", 1s, qf::build::test_ca_file});
  // The headers arrive at once but the body is held for 3000 ms, past the 1 s bound. send still
  // succeeds, with status 200 and no body.
  service_->script("GET /me", {{"status", 200}, {"headers", {{"retry-after", "9"}}}, {"body", {{"a", 1}}}, {"bodyDelayMs", 3000}}, 1);
  auto late = client->send({"GET", service_->origin() + "/api/v1/me", {}, std::nullopt});
  ASSERT_TRUE(late) << late.error();
  EXPECT_EQ(late->status, 200);
  EXPECT_FALSE(late->body);
  // reply_of turns the missing body into null, while the header still gives a retry_after of 9.
  auto reply = reply_of(*late);
  EXPECT_TRUE(reply.body.is_null());
  EXPECT_EQ(reply.retry_after, 9u);

  // hang sends nothing at all, so the time-out fires before any status arrives and send fails with
  // a "timed out" message.
  service_->script("GET /me", {{"hang", true}}, 1);
  auto silent = client->send({"GET", service_->origin() + "/api/v1/me", {}, std::nullopt});
  ASSERT_FALSE(silent);
  EXPECT_NE(silent.error().find("timed out"), std::string::npos) << silent.error();
}

}  // namespace

// The bounds are: the draft list has its own; create, fetch and source update of one draft share
// the draft bound; both session verbs share another. Everything else, including an unknown path
// under /drafts/x, gets the small bound.
TEST(AnswerLimits, EachRouteHasTheLimitOfItsLargestAnswer) {
  struct Case {
    const char* method;
    const char* path;
    std::size_t limit;
  };
  const std::size_t draft = draft_answer_bytes();
  const Case cases[] = {
      {"GET", "/drafts", draft_list_bytes},
      {"POST", "/drafts", draft},
      {"GET", "/drafts/0b7c8a52-3f1e-4c55-9d7e-2a9e5b7c1d00", draft},
      {"PUT", "/drafts/0b7c8a52-3f1e-4c55-9d7e-2a9e5b7c1d00/source", draft},
      {"POST", "/drafts/0b7c8a52-3f1e-4c55-9d7e-2a9e5b7c1d00/session", session_answer_bytes},
      {"DELETE", "/drafts/0b7c8a52-3f1e-4c55-9d7e-2a9e5b7c1d00/session", session_answer_bytes},
      {"POST", "/link/start", small_answer_bytes},
      {"POST", "/link/poll", small_answer_bytes},
      {"POST", "/link/revoke", small_answer_bytes},
      {"GET", "/me", small_answer_bytes},
      {"GET", "/drafts/x/elsewhere", small_answer_bytes},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_limit(c.method, c.path), c.limit) << c.method << " " << c.path;
  // A draft at the sync size limit fits even with every unit escaped.
  EXPECT_GE(draft, 900'000u * 6u);
}

// A body longer than its route allows is not read on, announced or not: the answer keeps its status and
// headers and has no body, as one that could not be read to its end. The largest legal body still reads.
TEST_F(TransportTest, ABodyPastItsRoutesLimitIsNotReadAndTheLargestLegalOneIs) {
  // A well-formed id, so that "/drafts/" + id matches the single-draft route and its bound.
  const std::string id = "0b7c8a52-3f1e-4c55-9d7e-2a9e5b7c1d00";
  const nlohmann::json text_of = {{"head", R"({"draft":{"fountain_source":")"}, {"fill", "x"}, {"tail", R"("}})"}};
  // The service streams a draft body of the given size, told up front or not. The retry-after 3
  // header shows that status and headers survive when the body is cut off.
  auto answer = [&](std::size_t bytes, bool announce) {
    auto stream = text_of;
    stream["bytes"] = bytes;
    stream["announce"] = announce;
    return nlohmann::json{{"status", 200}, {"headers", {{"retry-after", "3"}}}, {"stream", stream}};
  };
  struct Case {
    const char* name;
    std::string path;
    nlohmann::json answer;
    bool read;
  };
  // The third and fourth cases are not announced, so the limit must stop the transport while it
  // reads. std::size_t{2} << 30 is 2,147,483,648 bytes.
  const Case cases[] = {
      {"the largest draft", "/drafts/" + id, answer(draft_answer_bytes(), true), true},
      {"one byte more, announced", "/drafts/" + id, answer(draft_answer_bytes() + 1, true), false},
      {"one byte more, not announced", "/drafts/" + id, answer(draft_answer_bytes() + 1, false), false},
      {"2 GiB of list, not announced", "/drafts", answer(std::size_t{2} << 30, false), false},
      {"a status answer of a draft's size", "/me", answer(small_answer_bytes + 1, false), false},
  };
  for (const auto& c : cases) {
    service_->script("GET " + c.path, c.answer, 1);
    auto reply = transport_->get(c.path, "k");
    ASSERT_TRUE(reply) << c.name << ": " << reply.error().message;
    EXPECT_EQ(reply->status, 200) << c.name;
    EXPECT_EQ(reply->retry_after, 3u) << c.name;
    // is_object is true only when the whole body was read and parsed. A body stopped at its limit
    // leaves null.
    EXPECT_EQ(reply->body.is_object(), c.read) << c.name;
  }
}
