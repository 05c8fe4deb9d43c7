#pragma once
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_error.hpp"
#include "account/transport.hpp"
#include "account/vault.hpp"

namespace qf::platform {
class Opener;
}

// The account state of this computer: its key for the web service (read once from the keychain, then
// cached), the device link in progress, and the keys still owed a revocation. One per process, shared by
// the account commands, by draft sync (which asks it for the key and reports a refused one) and by the
// start-up task that settles owed revocations.
//
// Locks: the pending link is taken before the key cache or the owed list, never after; nothing else is
// taken while the owed list is held. Keychain calls run on threads of their own (off_runtime).
namespace qf::account {

struct Device {
  std::optional<std::string> name;  // /etc/hostname, trimmed, at most 100 characters
  std::string platform = "linux";
  std::string version;              // the application version

  static Device this_computer();
};

// This computer's name from the hostname file text: trimmed, cut to 100 characters, absent when empty.
std::optional<std::string> device_name_from(const std::string& hostname_text);

// What the page sees of a connected account: {"userId", "email" (or null)}.
struct AccountStatus {
  std::string user_id;
  std::optional<std::string> email;
  static AccountStatus of(const StoredKey& key) { return {key.user.id, key.user.email}; }
  bool operator==(const AccountStatus&) const = default;
};
void to_json(nlohmann::ordered_json& json, const AccountStatus& status);

// The answer of a device-link start: {"userCode", "verificationUri", "verificationUriComplete", "opened",
// "expiresIn", "interval"}.
struct LinkCode {
  std::string user_code;
  std::string verification_uri;
  std::string verification_uri_complete;
  bool opened = false;
  std::uint64_t expires_in = 0;
  std::uint64_t interval = 1;
};
void to_json(nlohmann::ordered_json& json, const LinkCode& code);

enum class PollState { pending, slow_down, connected, denied, expired };
struct PollOutcome {
  PollState state = PollState::expired;
  std::optional<AccountStatus> account;  // connected only
};
void to_json(nlohmann::ordered_json& json, const PollOutcome& outcome);

struct Pending {
  std::string device_code;
  std::string link_url;    // the link page with the user code
  std::uint64_t expiry = 0;  // whole seconds since the Unix epoch
};

// Whole seconds since the Unix epoch; 0 before it.
std::uint64_t unix_now();

// The link page for a user code ("<base>/link?code=<code>", the code as given), none when the code is
// not eight letters of "BCDFGHJKLMNPQRSTVWXZ", written together or with one "-" after the fourth.
std::optional<std::string> link_for(std::string_view base_url, std::string_view user_code);

class Account : public std::enable_shared_from_this<Account> {
 public:
  using Clock = std::function<std::uint64_t()>;

  Account(std::shared_ptr<Transport> transport, std::string base_url,
          std::shared_ptr<Vault> vault = std::make_shared<KeychainVault>(), Clock clock = unix_now,
          Device device = Device::this_computer());
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  const Transport& transport() const noexcept { return *transport_; }
  // Ends the web service requests in flight at once, and refuses later ones (the program is exiting).
  void end_requests() { transport_->close(); }
  const std::string& base_url() const noexcept { return base_url_; }
  const Device& device() const noexcept { return device_; }

  // ---- the key ----
  std::expected<std::optional<StoredKey>, AccountError> stored_key();
  std::expected<std::optional<AccountStatus>, AccountError> status();
  // Asks the service once ("/me") whether an unconfirmed key works; a refused key is forgotten. Only one
  // runs at a time: a second call while one runs returns at once.
  void confirm_receipt();
  // confirm_receipt on a thread of its own when the key is not confirmed yet; returns at once.
  void confirm_in_background();
  // The service refused this key: forgotten here and deleted from the keychain (when it is still ours).
  void forget_refused(const std::string& key);

  // ---- owed revocations ----
  void owe(const std::string& key);
  void settle_revocations();

  // ---- device link and sign-out ----
  std::expected<LinkCode, AccountError> start();
  std::expected<PollOutcome, AccountError> poll();
  std::expected<std::optional<AccountStatus>, AccountError> cancel();
  // Opens the pending link page in the browser: true when opened, false when no link is pending; the
  // error is the "browser" one.
  std::expected<bool, AccountError> open_pending(platform::Opener& opener);
  // Revokes and deletes this computer's key; a revocation that cannot be sent is owed.
  std::expected<void, AccountError> sign_out();

 private:
  bool load_owed();  // owed list lock held
  void persist_owed();  // owed list lock held
  bool revoke(const std::string& key) const;  // true when the service answered 204 or 401

  std::shared_ptr<Transport> transport_;
  std::string base_url_;
  std::shared_ptr<Vault> vault_;
  Clock clock_;
  Device device_;

  std::mutex key_lock_;
  std::optional<std::optional<StoredKey>> key_cache_;  // unread, no key, or the key

  std::mutex pending_lock_;
  std::optional<Pending> pending_;
  std::atomic<std::uint64_t> generation_{0};

  std::mutex owed_lock_;
  std::optional<std::vector<std::string>> owed_;  // unread, or the keys oldest first
  // Keys owed while the list could not be read: kept here and merged into it once it reads, so that
  // storing them never writes over the keys the keychain may still hold.
  std::vector<std::string> owed_unmerged_;

  std::mutex confirm_guard_;
};

}  // namespace qf::account
