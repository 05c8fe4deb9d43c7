#pragma once
#include <exception>
#include <expected>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

// Where this computer's account key and the keys still owed a revocation are kept: the desktop's
// keychain, never a file. Every operation blocks its thread and answers a value or the keychain
// client's one-line description of the failure; callers run each one through off_runtime.
namespace qf::account {

struct AccountUser {
  std::string id;
  std::optional<std::string> email;
  bool operator==(const AccountUser&) const = default;
};

struct StoredKey {
  std::string api_key;
  AccountUser user;
  bool confirmed = false;
  bool operator==(const StoredKey&) const = default;
};

// {"api_key":…,"user":{"id":…,"email":…},"confirmed":…}, compact, in that order.
std::string stored_key_json(const StoredKey& key);
// The keychain text read back: "api_key" and "user"."id" required, "email" missing or null for none,
// "confirmed" missing for false, other keys ignored; none when it does not read.
std::optional<StoredKey> parse_stored_key(std::string_view text);

template <class T>
using VaultResult = std::expected<T, std::string>;

class Vault {
 public:
  virtual ~Vault() = default;
  virtual VaultResult<std::optional<StoredKey>> load() = 0;
  virtual VaultResult<void> save(const StoredKey& key) = 0;
  virtual VaultResult<void> clear() = 0;
  // Writes and deletes the check entry: shows the keychain can keep a key now.
  virtual VaultResult<void> probe() = 0;
  virtual VaultResult<std::vector<std::string>> load_owed() = 0;
  // An empty list deletes the entry.
  virtual VaultResult<void> save_owed(const std::vector<std::string>& keys) = 0;
};

// The Vault on the system keychain: service "com.quillframe.writer", user names "quillframe-computer-key",
// "quillframe-pending-revoke" and "quillframe-keychain-check".
class KeychainVault final : public Vault {
 public:
  VaultResult<std::optional<StoredKey>> load() override;
  VaultResult<void> save(const StoredKey& key) override;
  VaultResult<void> clear() override;
  VaultResult<void> probe() override;
  VaultResult<std::vector<std::string>> load_owed() override;
  VaultResult<void> save_owed(const std::vector<std::string>& keys) override;
};

inline constexpr std::string_view worker_ended_text = "keychain worker thread ended without an answer";

// Runs one vault operation on a new thread of its own and waits for its answer without a time-out, so a
// keychain that waits for the writer to unlock it holds up only the caller. The thread is not joined:
// it ends by itself once it has answered.
template <class Operation>
auto off_runtime(Operation&& operation) -> std::invoke_result_t<Operation&> {
  using Result = std::invoke_result_t<Operation&>;
  std::promise<Result> promise;
  auto answer = promise.get_future();
  try {
    std::thread([op = std::forward<Operation>(operation), p = std::move(promise)]() mutable {
      try {
        p.set_value(op());
      } catch (...) {
        // Dropping the promise unanswered tells the caller the thread ended without an answer.
      }
    }).detach();
  } catch (const std::exception&) {
    return Result(std::unexpect, "keychain worker thread could not be started");
  }
  try {
    return answer.get();
  } catch (const std::exception&) {
    return Result(std::unexpect, std::string(worker_ended_text));
  }
}

}  // namespace qf::account
