// The account state over a scripted transport and an in-memory vault: device link start and poll
// outcomes, storing the key, signing out, owed revocations and key confirmation.
#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>

#include "account/account.hpp"
#include "fakes.hpp"

using namespace qf::account;
using qf::test::FakeTransport;
using qf::test::FakeVault;
using J = nlohmann::ordered_json;

namespace {

constexpr const char* kBase = "https://api.example.test";

// Turns the three outcomes of status() into one comparable string: the error's JSON, "null" when
// no account is known, or the status's JSON.
std::string status_text(const std::expected<std::optional<AccountStatus>, AccountError>& status) {
  if (!status) return J(status.error()).dump();
  return *status ? J(**status).dump() : "null";
}

struct Fixture {
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();
  // The account reads the clock through the lambda below, so tests move this value to cross an
  // expiry. The lambda captures this, so a copied Fixture would keep reading the original's clock.
  std::uint64_t now = 1'000'000;
  // A device with no name: the start request then sends device_name null next to the platform and
  // app version.
  std::shared_ptr<Account> account = std::make_shared<Account>(
      transport, kBase, vault, [this] { return now; }, Device{std::nullopt, "linux", "0.2.6"});

  void start_answer(nlohmann::json body) { transport->answer("POST /link/start", 200, std::move(body)); }
  // Scripts one start answer with the given expiry and interval, then starts; the device code
  // "dev-secret" is what later polls must send back.
  std::expected<LinkCode, AccountError> start(std::uint64_t expires_in = 900, std::uint64_t interval = 5) {
    start_answer({{"user_code", "BCDF-GHJK"}, {"expires_in", expires_in}, {"interval", interval}, {"device_code", "dev-secret"}});
    return account->start();
  }
  // A key that starts with key_prefix(), as a poll answer's key must for the account to accept it.
  std::string key_with_prefix(std::string rest = "abcdef") const { return std::string(key_prefix()) + rest; }
};

TEST(DeviceLink, StartSendsTheDeviceAndReadsTheCode) {
  Fixture f;
  // An interval of 0 comes back as 1 in the expected code below, so a zero interval is raised.
  auto code = f.start(900, 0);
  ASSERT_TRUE(code) << code.error().message;
  EXPECT_EQ(J(*code).dump(),
            R"({"userCode":"BCDF-GHJK","verificationUri":"https://api.example.test/link",)"
            R"("verificationUriComplete":"https://api.example.test/link?code=BCDF-GHJK","opened":false,"expiresIn":900,"interval":1})");
  auto sent = f.transport->requests().at(0);
  EXPECT_EQ(sent.path, "/link/start");
  // The start is sent without a key; only later calls carry one.
  EXPECT_FALSE(sent.key);
  EXPECT_EQ(sent.body.dump(), R"({"app_version":"0.2.6","device_name":null,"platform":"linux"})");
}

TEST(DeviceLink, UserCodeForms) {
  struct Case {
    const char* code;
    bool valid;
  };
  // Valid codes here are eight upper-case letters, optionally split four-and-four by one hyphen;
  // lower case, a wrong length, a misplaced or trailing hyphen, a blank, another separator and the
  // empty string are refused. BCDA-GHJK shows that not every upper-case letter is allowed.
  const Case cases[] = {{"BCDF-GHJK", true}, {"BCDFGHJK", true},   {"BCDFGHJ", false},  {"bcdf-ghjk", false},
                        {"BCDA-GHJK", false}, {"BCD-FGHJK", false}, {"BCDFGHJK-", false}, {"BCDF-GHJK ", false},
                        {"BCDF/GHJK", false}, {"", false}};
  for (const auto& c : cases) {
    Fixture f;
    f.start_answer({{"user_code", c.code}, {"expires_in", 900}, {"interval", 5}, {"device_code", "d"}});
    auto code = f.account->start();
    EXPECT_EQ(code.has_value(), c.valid) << c.code;
    // link_for applies the same code rule as start, so a code that start refuses never becomes a
    // link either.
    EXPECT_EQ(link_for(kBase, c.code).has_value(), c.valid) << c.code;
    if (!c.valid) {
      EXPECT_EQ(code.error(), malformed()) << c.code;
      // The service's code is abandoned: nothing is pending.
      EXPECT_EQ(J(*f.account->poll()).dump(), R"({"state":"expired"})");
      EXPECT_EQ(f.transport->count("POST /link/poll"), 0u);
    }
  }
}

TEST(DeviceLink, StartAnswerMembers) {
  struct Case {
    const char* name;
    nlohmann::json body;
  };
  // Each case breaks one member: a missing device code, a negative interval, a fractional expiry,
  // a non-string code, or an answer that is not an object. Every one ends as malformed().
  const Case cases[] = {
      {"no device code", {{"user_code", "BCDFGHJK"}, {"expires_in", 900}, {"interval", 5}}},
      {"negative interval", {{"user_code", "BCDFGHJK"}, {"expires_in", 900}, {"interval", -1}, {"device_code", "d"}}},
      {"fractional expiry", {{"user_code", "BCDFGHJK"}, {"expires_in", 9.5}, {"interval", 5}, {"device_code", "d"}}},
      {"code not a string", {{"user_code", 5}, {"expires_in", 900}, {"interval", 5}, {"device_code", "d"}}},
      {"not an object", nlohmann::json::array()},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.start_answer(c.body);
    auto code = f.account->start();
    ASSERT_FALSE(code) << c.name;
    EXPECT_EQ(code.error(), malformed()) << c.name;
  }
}

TEST(DeviceLink, KeychainThatCannotKeepAKeySendsNoStart) {
  Fixture f;
  // start probes the vault before it sends anything; the probe's message comes back as a keychain
  // error, and the transport records no request.
  f.vault->fail_probe = "Cannot create an item in a locked collection";
  auto code = f.start();
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error(), AccountError::of(ErrorKind::keychain, "Cannot create an item in a locked collection"));
  EXPECT_TRUE(f.transport->requests().empty());
}

TEST(DeviceLink, PollOutcomes) {
  struct Case {
    const char* name;
    Sent answer;
    // pending_stays says whether the link is still pending after this outcome, and so whether the
    // next poll sends a request.
    std::string outcome;  // the answer's JSON, or the error's
    bool pending_stays;
  };
  auto reply = [](std::uint16_t status, nlohmann::json body, std::optional<std::uint64_t> retry = std::nullopt) {
    return Sent(Reply{status, std::move(body), retry, std::nullopt});
  };
  // The shortest acceptable key: the prefix plus two printable characters.
  const std::string prefixed = std::string(key_prefix()) + "zz";
  const Case cases[] = {
      {"pending", reply(400, {{"error", "authorization_pending"}}), R"({"state":"pending"})", true},
      {"slow down", reply(400, {{"error", "slow_down"}}), R"({"state":"slowDown"})", true},
      {"denied", reply(400, {{"error", "access_denied"}}), R"({"state":"denied"})", false},
      {"expired token", reply(400, {{"error", "expired_token"}}), R"({"state":"expired"})", false},
      {"unknown 400", reply(400, {{"error", "Something odd."}}),
       R"({"kind":"server","message":"Something odd.","reference":null})", true},
      {"throttled", reply(429, nullptr, 30),
       R"({"kind":"throttled","message":"Too many attempts. Try again later.","retryAfter":30})", true},
      {"server error keeps its whole reference", reply(503, {{"error", "Down."}, {"reference", "REF-0123456789"}}),
       R"({"kind":"server","message":"Down.","reference":"REF-0123456789"})", true},
      {"key without the prefix", reply(200, {{"api_key", "zzzz_abc"}, {"user", {{"id", "u1"}}}}),
       J(malformed()).dump(), true},
      {"key shorter than the prefix", reply(200, {{"api_key", std::string(key_prefix()).substr(0, 3)}, {"user", {{"id", "u1"}}}}),
       J(malformed()).dump(), true},
      {"user without id", reply(200, {{"api_key", prefixed}, {"user", {{"email", "a@b"}}}}), J(malformed()).dump(), true},
      // A key goes into a header of every later call and the user record to the page: bounded, no
      // control characters, the key printable ASCII.
      {"key with a line break", reply(200, {{"api_key", prefixed + "\r\nX-Evil: 1"}, {"user", {{"id", "u1"}}}}),
       J(malformed()).dump(), true},
      {"key with a blank", reply(200, {{"api_key", prefixed + " x"}, {"user", {{"id", "u1"}}}}), J(malformed()).dump(), true},
      {"key with a letter beyond ASCII", reply(200, {{"api_key", prefixed + "\xc3\xa9"}, {"user", {{"id", "u1"}}}}),
       J(malformed()).dump(), true},
      {"a 4 MB key", reply(200, {{"api_key", prefixed + std::string(4 << 20, 'k')}, {"user", {{"id", "u1"}}}}),
       J(malformed()).dump(), true},
      {"a 10 MB e-mail", reply(200, {{"api_key", prefixed}, {"user", {{"id", "u1"}, {"email", std::string(10 << 20, 'e') + "@x"}}}}),
       J(malformed()).dump(), true},
      {"an e-mail with a line break", reply(200, {{"api_key", prefixed}, {"user", {{"id", "u1"}, {"email", "a@b\nc"}}}}),
       J(malformed()).dump(), true},
      {"a 1 MB user id", reply(200, {{"api_key", prefixed}, {"user", {{"id", std::string(1 << 20, 'u')}}}}),
       J(malformed()).dump(), true},
      {"offline", std::unexpected(AccountError::of(ErrorKind::offline, "Could not reach QuillFrame: down")),
       R"({"kind":"offline","message":"Could not reach QuillFrame: down"})", true},
  };
  for (const auto& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.start());
    f.transport->answer("POST /link/poll", c.answer);
    auto outcome = f.account->poll();
    EXPECT_EQ(outcome ? J(*outcome).dump() : J(outcome.error()).dump(), c.outcome) << c.name;
    // Each poll sends only the device code from the start answer.
    EXPECT_EQ(f.transport->requests().back().body.dump(), R"({"device_code":"dev-secret"})") << c.name;
    // A link that stays is asked about again; a dropped one answers "expired" without a request.
    f.transport->only("POST /link/poll", Reply{400, {{"error", "authorization_pending"}}, std::nullopt, std::nullopt});
    // A second poll is scripted to answer pending. If the link stayed, this makes a second request
    // (count 2). If it was dropped, the answer is expired with no request (count 1).
    auto next = f.account->poll();
    ASSERT_TRUE(next) << c.name;
    EXPECT_EQ(J(*next).dump(), c.pending_stays ? R"({"state":"pending"})" : R"({"state":"expired"})") << c.name;
    EXPECT_EQ(f.transport->count("POST /link/poll"), c.pending_stays ? 2u : 1u) << c.name;
  }
}

TEST(DeviceLink, ExpiryIsClockPlusExpiresInAndSaturates) {
  Fixture f;
  // Expiry is now plus expires_in: 1,000,000 + 900 = 1,000,900. At 1,000,899 the poll is still
  // sent; at 1,000,900 it answers expired without a request, so the poll count stays 1.
  ASSERT_TRUE(f.start(900));
  f.transport->answer("POST /link/poll", 400, {{"error", "authorization_pending"}});
  f.now = 1'000'899;
  EXPECT_EQ(J(*f.account->poll()).dump(), R"({"state":"pending"})");
  f.now = 1'000'900;
  EXPECT_EQ(J(*f.account->poll()).dump(), R"({"state":"expired"})");
  EXPECT_EQ(f.transport->count("POST /link/poll"), 1u);

  Fixture far;
  // now plus the largest expires_in overflows. A poll at max - 1 still reads pending, so the sum
  // is clamped instead of wrapping to a time in the past.
  ASSERT_TRUE(far.start(std::numeric_limits<std::uint64_t>::max()));
  far.transport->answer("POST /link/poll", 400, {{"error", "authorization_pending"}});
  far.now = std::numeric_limits<std::uint64_t>::max() - 1;
  EXPECT_EQ(J(*far.account->poll()).dump(), R"({"state":"pending"})");
}

// On approval, the key is checked with GET /me, which carries the new key. After a 200 it is
// stored as confirmed, and the account goes into the answer. The link is then used up, so the next
// poll answers expired.
TEST(DeviceLink, ApprovedKeyIsStoredConfirmedAndConnected) {
  Fixture f;
  ASSERT_TRUE(f.start());
  const std::string key = f.key_with_prefix();
  f.transport->answer("POST /link/poll", 200, {{"api_key", key}, {"user", {{"id", "u1"}, {"email", "w@example.com"}}}});
  f.transport->answer("GET /me", 200, {{"user", {{"id", "u1"}}}});
  auto outcome = f.account->poll();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(J(*outcome).dump(), R"({"state":"connected","account":{"userId":"u1","email":"w@example.com"}})");
  EXPECT_EQ(f.vault->key, (StoredKey{key, {"u1", "w@example.com"}, true}));
  EXPECT_EQ(stored_key_json(*f.vault->key),
            R"({"api_key":")" + key + R"(","user":{"id":"u1","email":"w@example.com"},"confirmed":true})");
  EXPECT_EQ(f.transport->requests().back().key, key);
  EXPECT_EQ(J(*f.account->poll()).dump(), R"({"state":"expired"})");
}

// A key that /me refuses at once is not stored, and the link reads as expired rather than as an
// error.
TEST(DeviceLink, KeyRefusedAtOnceAfterApprovalIsExpired) {
  Fixture f;
  ASSERT_TRUE(f.start());
  f.transport->answer("POST /link/poll", 200, {{"api_key", f.key_with_prefix()}, {"user", {{"id", "u1"}}}});
  f.transport->answer("GET /me", 401);
  EXPECT_EQ(J(*f.account->poll()).dump(), R"({"state":"expired"})");
  EXPECT_FALSE(f.vault->key);
}

// When the vault will not save the key, the key is revoked using that same key. 204 and 401 both
// end it; a 500 or no connection puts it on the owed list. In every case the keychain error is
// returned and no account is known.
TEST(DeviceLink, KeyTheKeychainWillNotKeepIsRevokedOrOwed) {
  struct Case {
    const char* name;
    Sent revoke;
    bool owed;
  };
  const Case cases[] = {
      {"revoked", Reply{204, nullptr, std::nullopt, std::nullopt}, false},
      {"already refused", Reply{401, nullptr, std::nullopt, std::nullopt}, false},
      {"service error", Reply{500, nullptr, std::nullopt, std::nullopt}, true},
      {"offline", std::unexpected(AccountError::of(ErrorKind::offline, "x")), true},
  };
  for (const auto& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.start());
    const std::string key = f.key_with_prefix();
    f.vault->fail_save = "The keychain said no";
    f.transport->answer("POST /link/poll", 200, {{"api_key", key}, {"user", {{"id", "u1"}}}});
    f.transport->answer("POST /link/revoke", c.revoke);
    auto outcome = f.account->poll();
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error(), AccountError::of(ErrorKind::keychain, "The keychain said no")) << c.name;
    EXPECT_EQ(f.transport->requests().back().key, key) << c.name;
    EXPECT_EQ(f.vault->owed, c.owed ? std::vector<std::string>{key} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(status_text(f.account->status()), "null") << c.name;
  }
}

TEST(DeviceLink, CancelDuringStartEndsItCancelled) {
  Fixture f;
  f.start_answer({{"user_code", "BCDFGHJK"}, {"expires_in", 900}, {"interval", 5}, {"device_code", "d"}});
  // The cancel comes while the start waits for the keychain probe.
  f.vault->lock.lock();
  auto starting = std::async(std::launch::async, [&] { return f.account->start(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto cancelled = std::async(std::launch::async, [&] { return f.account->cancel(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  f.vault->lock.unlock();
  auto code = starting.get();
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error(), AccountError::of(ErrorKind::cancelled, "Connecting was cancelled."));
  ASSERT_TRUE(cancelled.get());
  // A cancelled start leaves nothing pending, so the next poll answers expired without a request.
  EXPECT_EQ(J(*f.account->poll()).dump(), R"({"state":"expired"})");
}

TEST(SignOut, Outcomes) {
  struct Case {
    const char* name;
    bool has_key;
    // An empty revoke means no revoke request is expected: there is no key, or the key could not
    // be read.
    std::optional<Sent> revoke;  // none: no request expected
    std::optional<std::string> fail_load, fail_clear;
    std::string answer;         // "null" or the error's JSON
    bool key_left_in_keychain;
    std::vector<std::string> owed;
  };
  const auto r = [](std::uint16_t s) { return Sent(Reply{s, nullptr, std::nullopt, std::nullopt}); };
  const auto down = Sent(std::unexpected(AccountError::of(ErrorKind::offline, "x")));
  const std::string K = std::string(key_prefix()) + "signout";
  // Signing out deletes the key even when the revoke fails, and owes the revocation. A key that
  // cannot be read, or a keychain that will not delete, returns the keychain error and leaves the
  // key in place.
  const Case cases[] = {
      {"revoked", true, r(204), {}, {}, "null", false, {}},
      {"service down: deleted and owed", true, down, {}, {}, "null", false, {K}},
      {"service error: deleted and owed", true, r(500), {}, {}, "null", false, {K}},
      {"no key: no request", false, std::nullopt, {}, {}, "null", false, {}},
      {"key unreadable: nothing deleted", true, std::nullopt, "locked", {}, R"({"kind":"keychain","message":"locked"})", true, {}},
      {"keychain will not delete", true, r(500), {}, "denied", R"({"kind":"keychain","message":"denied"})", true, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    // The stored key is confirmed and has no e-mail; it is also the key the revoke request must
    // carry.
    if (c.has_key) f.vault->key = StoredKey{K, {"u1", std::nullopt}, true};
    if (c.revoke) f.transport->answer("POST /link/revoke", *c.revoke);
    f.vault->fail_load = c.fail_load;
    f.vault->fail_clear = c.fail_clear;
    auto out = f.account->sign_out();
    EXPECT_EQ(out ? std::string("null") : J(out.error()).dump(), c.answer) << c.name;
    EXPECT_EQ(f.transport->count("POST /link/revoke"), c.revoke ? 1u : 0u) << c.name;
    EXPECT_EQ(f.vault->key.has_value(), c.key_left_in_keychain) << c.name;
    EXPECT_EQ(f.vault->owed, c.owed) << c.name;
  }
}

TEST(OwedRevocations, SettlementStopsSendingOnceOffline) {
  Fixture f;
  f.vault->owed = {"k1", "k2", "k3", "k4"};
  // The answers are used in order: k1 gets 401, k2 gets 500, and k3 gets no connection. Settling
  // then stops, so k4 is never sent and only k1 leaves the list.
  f.transport->answer("POST /link/revoke", 401);  // k1: dropped like 204
  f.transport->answer("POST /link/revoke", 500);  // k2: kept
  f.transport->answer("POST /link/revoke", std::unexpected(AccountError::of(ErrorKind::offline, "x")));  // k3
  f.account->settle_revocations();
  EXPECT_EQ(f.vault->owed, (std::vector<std::string>{"k2", "k3", "k4"}));
  ASSERT_EQ(f.transport->requests().size(), 3u);
  EXPECT_EQ(f.transport->requests()[2].key, "k3");
  // A revocation carries the owed key as its credential and sends no body.
  EXPECT_EQ(f.transport->requests()[0].body, nullptr);
}

TEST(OwedRevocations, OwedAfterAFailedReadIsMergedLaterNeverWrittenOver) {
  Fixture f;
  f.vault->owed = {"old"};
  f.vault->fail_load_owed = "locked";
  // The owed list could not be read, so owe does not save a list that would lose "old".
  f.account->owe("new");
  EXPECT_EQ(f.vault->owed_saves, 0) << "the unread list must not be written over";
  f.account->settle_revocations();  // still unreadable: nothing sent
  EXPECT_TRUE(f.transport->requests().empty());
  f.vault->fail_load_owed.reset();
  f.transport->answer("POST /link/revoke", 500);
  // Once the list is readable again, the new key is merged after the old one, and both are tried:
  // two revoke requests, each left owed after its 500.
  f.account->settle_revocations();
  EXPECT_EQ(f.vault->owed, (std::vector<std::string>{"old", "new"}));
  EXPECT_EQ(f.transport->count("POST /link/revoke"), 2u);
}

TEST(Confirmation, MeAnswers) {
  struct Case {
    const char* name;
    Sent me;
    std::string status_after;
    bool confirmed;
  };
  const Case cases[] = {
      {"200 confirms", Reply{200, nullptr, std::nullopt, std::nullopt}, R"({"userId":"u1","email":null})", true},
      {"401 forgets", Reply{401, nullptr, std::nullopt, std::nullopt}, "null", false},
      {"500 changes nothing", Reply{500, nullptr, std::nullopt, std::nullopt}, R"({"userId":"u1","email":null})", false},
      {"offline changes nothing", std::unexpected(AccountError::of(ErrorKind::offline, "x")), R"({"userId":"u1","email":null})", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    // An unconfirmed stored key, so confirm_receipt has something to check with /me.
    f.vault->key = StoredKey{"qfk_me", {"u1", std::nullopt}, false};
    f.transport->answer("GET /me", c.me);
    f.account->confirm_receipt();
    EXPECT_EQ(status_text(f.account->status()), c.status_after) << c.name;
    EXPECT_EQ(f.vault->key && f.vault->key->confirmed, c.confirmed) << c.name;
    f.account->confirm_receipt();  // confirmed or gone: no second request unless nothing changed
    // A second call asks /me again only when the first changed nothing: 200 marks the key
    // confirmed and 401 deletes it, and both end the asking.
    EXPECT_EQ(f.transport->count("GET /me"), c.confirmed || c.status_after == "null" ? 1u : 2u) << c.name;
  }
}

TEST(StoredKeyRecord, ReadsWhatTheKeychainHolds) {
  struct Case {
    const char* text;
    std::optional<StoredKey> want;
  };
  // confirmed defaults to false, extra members are ignored, and an e-mail of null reads as none.
  // An empty object, a user without an id, and text that is not JSON all give no key.
  const Case cases[] = {
      {R"({"api_key":"k","user":{"id":"u","email":"e"},"confirmed":true})", StoredKey{"k", {"u", "e"}, true}},
      {R"({"api_key":"k","user":{"id":"u"}})", StoredKey{"k", {"u", std::nullopt}, false}},
      {R"({"api_key":"k","user":{"id":"u","email":null},"extra":1})", StoredKey{"k", {"u", std::nullopt}, false}},
      {"{}", std::nullopt},
      {R"({"api_key":"k","user":{}})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stored_key(c.text), c.want) << c.text;
}

}  // namespace
