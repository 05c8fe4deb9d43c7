/*
 * Shares one fake web service across a test suite. Each test also gets a TestAccount whose key,
 * keychain failure and forgotten keys it can set and inspect. SetUp resets the service, opens a
 * fresh transport to it, and seeds the same key on both sides. Each test therefore starts
 * connected, with no recorded requests.
 */
#pragma once
// Draft sync against the fake web service over real HTTPS: an account whose key the test sets, and the
// log lines a call leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../account/fake_service.hpp"
#include "account/transport.hpp"
#include "sync/service_account.hpp"

namespace qf::test {

class TestAccount final : public sync::ServiceAccount {
 public:
  std::optional<std::string> key;
  bool keychain_fails = false;
  std::vector<std::string> forgotten;
  std::shared_ptr<account::HttpTransport> http;

  std::expected<std::optional<std::string>, account::AccountError> stored_key() override {
    if (keychain_fails) return std::unexpected(account::AccountError::of(account::ErrorKind::keychain, "locked"));
    return key;
  }
  void forget_refused(const std::string& refused) override {
    forgotten.push_back(refused);
    // Only a key equal to the refused one is cleared; any other key stays.
    if (key == refused) key.reset();
  }
  const account::Transport& transport() override { return *http; }
};

class SyncServiceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new FakeWebService(); }
  static void TearDownTestSuite() { delete service_; }
  void SetUp() override {
    ASSERT_TRUE(service_->ready()) << "the fake web service did not start";
    service_->reset();
    account.http = *account::HttpTransport::create(service_->origin());
    account.key = "qfk_test";
    service_->control("seed-key", {{"apiKey", "qfk_test"}});
  }
  FakeWebService& service() { return *service_; }
  std::size_t request_count() { return service_->requests().size(); }
  // The draft the service holds, as it answers it.
  nlohmann::json seed_draft(const std::string& text) {
    return service_->control("seed-draft", {{"draft", {{"title", "Pilot"}, {"fountain_source", text}}}});
  }

  std::shared_ptr<TestAccount> account_owner = std::make_shared<TestAccount>();
  TestAccount& account = *account_owner;
  // Shared by every test of a suite, with SetUp's reset keeping tests apart.
  static inline FakeWebService* service_ = nullptr;
};

// The warning lines ("sync: …") written while fn ran.
template <class Fn>
std::vector<std::string> sync_lines(Fn fn) {
  testing::internal::CaptureStderr();
  fn();
  const std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  // Only lines containing "] sync: " are kept, and the start skips "] ", dropping the level tag. A
  // last line without a newline runs to the end, and the loop then stops because searching from
  // npos finds nothing.
  for (std::size_t at = 0; (at = err.find("] sync: ", at)) != std::string::npos;) {
    const auto end = err.find('\n', at);
    lines.push_back(err.substr(at + 2, end - at - 2));
    at = end;
  }
  return lines;
}

}  // namespace qf::test
