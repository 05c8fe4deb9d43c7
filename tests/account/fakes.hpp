/*
 * Lets tests drive the account layer without a network or a keychain. FakeTransport sends its four
 * verbs through one private send, which builds the key "METHOD /path", records the request and
 * hands out the next queued answer for that key. A key with nothing queued gets a 404 reply. A
 * test fills the queues with answer, offline or only before the code under test runs, then reads
 * the record through requests() and count(). FakeVault keeps its state in public fields that tests
 * set and read directly, and every override holds its public mutex while it touches them.
 */
#pragma once
// In-memory stand-ins for the web service transport and the keychain vault, for tests of the account
// state: scripted answers per "METHOD /path", every request recorded; vault operations that can be
// made to fail one by one.
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "account/transport.hpp"
#include "account/vault.hpp"

namespace qf::test {

// One recorded call. key stays absent for a POST sent without a credential, and body is null for
// GET and DELETE.
struct SentRequest {
  std::string method;
  std::string path;
  std::optional<std::string> key;
  nlohmann::json body;
};

class FakeTransport final : public account::Transport {
 public:
  // Answers for the next requests to "METHOD /path", in order; the last one stays.
  void answer(const std::string& route, account::Sent sent) {
    std::lock_guard guard(lock_);
    answers_[route].push_back(std::move(sent));
  }
  void answer(const std::string& route, std::uint16_t status, nlohmann::json body = nullptr,
              std::optional<std::uint64_t> retry_after = std::nullopt) {
    // Builds a Reply with no min-client header. retry_after is passed on as given.
    answer(route, account::Reply{status, std::move(body), retry_after, std::nullopt});
  }
  void offline(const std::string& route) {
    // The message starts with the same "Could not reach QuillFrame: " prefix that transport_test
    // expects from the real transport when a request gets no answer.
    answer(route, std::unexpected(account::AccountError::of(account::ErrorKind::offline, "Could not reach QuillFrame: down")));
  }
  // From now on every request to the route gets this answer.
  void only(const std::string& route, account::Sent sent) {
    std::lock_guard guard(lock_);
    // The queue is replaced by this one entry, and send pops only while more than one remains, so
    // this answer is never used up.
    answers_[route] = {std::move(sent)};
  }
  std::vector<SentRequest> requests() const {
    std::lock_guard guard(lock_);
    return requests_;
  }
  // Takes a copy through requests(), which locks on its own, so count never holds the
  // non-recursive mutex twice. The match is exact: "GET /me" does not count a request to "GET
  // /me/" or a POST to /me.
  std::size_t count(const std::string& route) const {
    std::size_t n = 0;
    for (const auto& r : requests())
      if (r.method + " " + r.path == route) ++n;
    return n;
  }

  account::Sent get(std::string_view path, std::string_view key) const override { return send("GET", path, std::string(key), nullptr); }
  account::Sent post(std::string_view path, std::optional<std::string_view> key, const nlohmann::json& body) const override {
    // An absent key stays absent in the record rather than becoming an empty string.
    return send("POST", path, key ? std::optional<std::string>(*key) : std::nullopt, body);
  }
  account::Sent put(std::string_view path, std::string_view key, const nlohmann::json& body) const override {
    return send("PUT", path, std::string(key), body);
  }
  account::Sent del(std::string_view path, std::string_view key) const override { return send("DELETE", path, std::string(key), nullptr); }
  // Does nothing, so calls made after close still get their scripted answers.
  void close() override {}

 private:
  account::Sent send(const char* method, std::string_view path, std::optional<std::string> key, nlohmann::json body) const {
    // The record and the queues change under one lock, so concurrent callers are recorded in the
    // order their answers were taken.
    std::lock_guard guard(lock_);
    const std::string route = std::string(method) + " " + std::string(path);
    requests_.push_back({method, std::string(path), std::move(key), std::move(body)});
    // operator[] creates an empty queue for a route that was never scripted, so later lookups find
    // it empty as well.
    auto& queue = answers_[route];
    if (queue.empty()) return account::Reply{404, nullptr, std::nullopt, std::nullopt};
    account::Sent sent = queue.front();
    // With [A, B] queued, the first call returns A and pops it, and every call after that returns
    // B.
    if (queue.size() > 1) queue.pop_front();
    return sent;
  }
  // These members are mutable because the Transport verbs are const overrides that still record
  // requests and pop answers.
  mutable std::mutex lock_;
  mutable std::map<std::string, std::deque<account::Sent>> answers_;
  mutable std::vector<SentRequest> requests_;
};

class FakeVault final : public account::Vault {
 public:
  // Every override holds this mutex while it reads or writes the fields below.
  std::mutex lock;
  // What load returns. save replaces it and clear empties it, but only when their fail_ text is
  // unset; a failing call leaves the key as it was.
  std::optional<account::StoredKey> key;
  // The list that load_owed returns and save_owed replaces as a whole.
  std::vector<std::string> owed;
  // A text here makes that operation fail with it.
  std::optional<std::string> fail_load, fail_save, fail_clear, fail_probe, fail_load_owed, fail_save_owed;
  // Each counter is incremented before the failure check, so failed calls count too. probe and
  // load_owed have no counter.
  int loads = 0, saves = 0, clears = 0, owed_saves = 0;

  account::VaultResult<std::optional<account::StoredKey>> load() override {
    std::lock_guard g(lock);
    ++loads;
    if (fail_load) return std::unexpected(*fail_load);
    return key;
  }
  account::VaultResult<void> save(const account::StoredKey& k) override {
    std::lock_guard g(lock);
    ++saves;
    if (fail_save) return std::unexpected(*fail_save);
    key = k;
    return {};
  }
  account::VaultResult<void> clear() override {
    std::lock_guard g(lock);
    ++clears;
    if (fail_clear) return std::unexpected(*fail_clear);
    key.reset();
    return {};
  }
  account::VaultResult<void> probe() override {
    std::lock_guard g(lock);
    if (fail_probe) return std::unexpected(*fail_probe);
    return {};
  }
  account::VaultResult<std::vector<std::string>> load_owed() override {
    std::lock_guard g(lock);
    if (fail_load_owed) return std::unexpected(*fail_load_owed);
    return owed;
  }
  account::VaultResult<void> save_owed(const std::vector<std::string>& keys) override {
    std::lock_guard g(lock);
    ++owed_saves;
    if (fail_save_owed) return std::unexpected(*fail_save_owed);
    owed = keys;
    return {};
  }
};

}  // namespace qf::test
