/*
 * Keeps this computer's web service key, confirms it in the background, and holds the list of keys
 * still owed a revocation. stored_key reads the vault once under key_lock_ and caches the result,
 * an absent key included, so status, confirm_receipt and forget_refused all work from that one
 * cached value. Every change to the cache or to the owed list is written back to the vault through
 * off_runtime. owe and settle_revocations share owed_lock_ and both go through load_owed, which
 * reads the list lazily and merges keys queued while it could not be read before anything is
 * saved.
 */
#include "account/account.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "config/app_identity.hpp"
#include "log/log.hpp"
#include "text/utf8.hpp"

namespace qf::account {

// Trims ASCII white space from both ends, then cuts to 100 characters rather than bytes. Text of
// white space only, such as "\n", leaves b equal to e and gives none.
std::optional<std::string> device_name_from(const std::string& text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  if (b == e) return std::nullopt;
  return std::string(text::utf8_prefix(std::string_view(text).substr(b, e - b), 100, text::Unit::characters));
}

// The name stays absent when the file is missing or is not valid UTF-8. Validity is checked before
// trimming, so the prefix cut always gets valid text.
Device Device::this_computer() {
  Device device;
  device.version = std::string(config::version);
  std::ifstream file("/etc/hostname");
  if (file) {
    std::stringstream text;
    text << file.rdbuf();
    const std::string name = text.str();
    if (text::is_valid_utf8(name)) device.name = device_name_from(name);
  }
  return device;
}

std::uint64_t unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, and casting that to unsigned would wrap to a
  // huge value, so it reads as 0.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void to_json(nlohmann::ordered_json& json, const AccountStatus& status) {
  json = nlohmann::ordered_json::object();
  json["userId"] = status.user_id;
  // The email is written as null rather than left out, so the page always sees both members.
  if (status.email) json["email"] = *status.email;
  else json["email"] = nullptr;
}

Account::Account(std::shared_ptr<Transport> transport, std::string base_url, std::shared_ptr<Vault> vault,
                 Clock clock, Device device)
    : transport_(std::move(transport)),
      base_url_(std::move(base_url)),
      vault_(std::move(vault)),
      clock_(std::move(clock)),
      device_(std::move(device)) {}

// ---- the key ----

std::expected<std::optional<StoredKey>, AccountError> Account::stored_key() {
  // key_lock_ stays held across the vault read, so two first callers cannot both load. A failed
  // load leaves key_cache_ unread, and the next call tries again.
  std::lock_guard guard(key_lock_);
  if (!key_cache_) {
    auto loaded = off_runtime([vault = vault_] { return vault->load(); });
    if (!loaded) return std::unexpected(AccountError::of(ErrorKind::keychain, loaded.error()));
    // A successful read that finds no key caches the empty inner value, so "no key" is not read
    // again on every call.
    key_cache_ = std::move(*loaded);
  }
  return *key_cache_;
}

std::expected<std::optional<AccountStatus>, AccountError> Account::status() {
  auto key = stored_key();
  if (!key) return std::unexpected(key.error());
  // Having no key is a success with no status, not an error.
  if (!*key) return std::optional<AccountStatus>();
  return AccountStatus::of(**key);
}

void Account::confirm_receipt() {
  // With try_to_lock, a second call made while one runs returns at once instead of sending a
  // second "/me" request.
  std::unique_lock guard(confirm_guard_, std::try_to_lock);
  if (!guard.owns_lock()) return;
  auto key = stored_key();
  if (!key || !*key || (*key)->confirmed) return;
  // The key text is copied because the request runs without key_lock_, and the cache may change
  // meanwhile.
  const std::string api_key = (*key)->api_key;
  auto reply = transport_->get("/me", api_key);
  if (!reply) return;
  // On 401 the key is forgotten, but forget_refused clears only when the cache still holds this
  // same key.
  if (reply->status == 401) {
    forget_refused(api_key);
    return;
  }
  // A failed transport or any other status leaves the key unconfirmed, and a later call asks
  // again.
  if (reply->status != 200) return;
  std::lock_guard key_guard(key_lock_);
  // Checked again under the lock: a sign-out or a new link may have replaced the key during the
  // request, and only the key that was asked about is marked.
  if (key_cache_ && *key_cache_ && (*key_cache_)->api_key == api_key) {
    StoredKey confirmed = **key_cache_;
    confirmed.confirmed = true;
    *key_cache_ = confirmed;
    // A failed save is only logged. The cache still counts the key as confirmed for the rest of
    // this process.
    auto saved = off_runtime([vault = vault_, confirmed] { return vault->save(confirmed); });
    if (!saved) log::warn(log::account_target, "could not note that the key was confirmed");
  }
}

void Account::confirm_in_background() {
  // Empty when this Account is not owned by a shared_ptr. The thread holds its own shared_ptr, so
  // the object outlives it.
  auto self = weak_from_this().lock();
  if (!self) return;
  try {
    std::thread([self] { self->confirm_receipt(); }).detach();
  } catch (const std::exception&) {
    // No thread: the next status read asks again.
  }
}

void Account::forget_refused(const std::string& key) {
  std::lock_guard guard(key_lock_);
  if (!key_cache_ || !*key_cache_ || (*key_cache_)->api_key != key) return;
  // The cache becomes "no key" rather than unread, so the refused key is not loaded again even
  // when the vault clear fails.
  key_cache_ = std::optional<StoredKey>();
  auto cleared = off_runtime([vault = vault_] { return vault->clear(); });
  if (!cleared) log::warn(log::account_target, "could not remove a key QuillFrame no longer accepts");
}

// ---- owed revocations ----

bool Account::load_owed() {
  // The list is read once. A failed read returns false and leaves owed_ unread, so a later call
  // tries again.
  if (!owed_) {
    auto loaded = off_runtime([vault = vault_] { return vault->load_owed(); });
    if (!loaded) return false;
    owed_ = std::move(*loaded);
  }
  // Keys queued while the list was unreadable are appended without duplicates and saved at once.
  if (!owed_unmerged_.empty()) {
    for (auto& key : owed_unmerged_)
      if (std::find(owed_->begin(), owed_->end(), key) == owed_->end()) owed_->push_back(std::move(key));
    owed_unmerged_.clear();
    persist_owed();
  }
  return true;
}

void Account::persist_owed() {
  auto saved = off_runtime([vault = vault_, keys = *owed_] { return vault->save_owed(keys); });
  if (!saved) log::warn(log::account_target, "could not update the keys waiting to be revoked");
}

void Account::owe(const std::string& key) {
  std::lock_guard guard(owed_lock_);
  if (!load_owed()) {
    // The list in the keychain could not be read: storing a list of this one key would write over it.
    // The key waits here and joins the list once it reads.
    if (std::find(owed_unmerged_.begin(), owed_unmerged_.end(), key) == owed_unmerged_.end())
      owed_unmerged_.push_back(key);
    return;
  }
  // A duplicate key is not added again, yet the list is saved on every call.
  if (std::find(owed_->begin(), owed_->end(), key) == owed_->end()) owed_->push_back(key);
  persist_owed();
}

bool Account::revoke(const std::string& key) const {
  auto reply = transport_->post("/link/revoke", key, nullptr);
  // 401 counts as done, because the service no longer accepts the key. A request that could not be
  // sent gives false.
  return reply && (reply->status == 204 || reply->status == 401);
}

void Account::settle_revocations() {
  std::lock_guard guard(owed_lock_);
  // An unreadable or empty list returns without sending any request.
  if (!load_owed() || owed_->empty()) return;
  // The list is taken out and rebuilt in the same order, so the oldest keys stay first.
  std::vector<std::string> keys = std::move(*owed_);
  std::vector<std::string> kept;
  bool sending = true;
  for (auto& key : keys) {
    if (!sending) {
      kept.push_back(std::move(key));
      continue;
    }
    auto reply = transport_->post("/link/revoke", key, nullptr);
    // After the first request that cannot be sent, no more are sent in this round. For keys A, B,
    // C, where A answers 204 and B cannot be sent, kept is [B, C].
    if (!reply) {
      sending = false;
      kept.push_back(std::move(key));
    } else if (reply->status != 204 && reply->status != 401) {
      kept.push_back(std::move(key));
    }
  }
  // The rebuilt list is saved even when no key left it.
  owed_ = std::move(kept);
  persist_owed();
}

}  // namespace qf::account
