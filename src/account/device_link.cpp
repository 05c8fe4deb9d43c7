// Linking this computer to a web account with a device code, and signing out.
#include <limits>

#include "account/account.hpp"
#include "log/log.hpp"
#include "platform/opener.hpp"

namespace qf::account {
namespace {

// The only letters a user code may hold. There are twenty, and is_user_code checks every character
// against them.
constexpr std::string_view alphabet = "BCDFGHJKLMNPQRSTVWXZ";

// Bounds on what a link answer may hand the keychain. A key goes into a request header on every call
// and is printable ASCII; the service's keys are a few dozen characters, so this bound is generous.
// The user record is shown in the account dialog and sent to the page on every status call.
constexpr std::size_t max_key_bytes = 512;
constexpr std::size_t max_user_id_bytes = 256;
constexpr std::size_t max_email_bytes = 320;  // an address's local part and domain at their longest

bool printable_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// Text for the writer to see: bounded, with no control character (C0, DEL, C1 in UTF-8).
bool plain_text(std::string_view text, std::size_t max_bytes) {
  // The bound is counted in bytes, not characters.
  if (text.size() > max_bytes) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // A 0xC2 lead byte followed by any byte below 0xA0 is refused, which covers the C1 range 80 to
    // 9F.
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) return false;
  }
  return true;
}

bool usable_key(std::string_view key) {
  // A usable key is 4 to 512 bytes of printable ASCII that begins with key_prefix(). Any other key
  // is refused before it can reach the keychain.
  return key.size() >= 4 && key.size() <= max_key_bytes && printable_ascii(key) && key.starts_with(key_prefix());
}

bool is_user_code(std::string_view code) {
  auto letters = [](std::string_view part) {
    for (char c : part)
      if (alphabet.find(c) == std::string_view::npos) return false;
    return true;
  };
  // "BCDFGHJK" and "BCDF-GHJK" pass. "bcdfghjk" fails on lowercase, and "BCDFG-HJK" fails because
  // its dash is not at index 4.
  if (code.size() == 8) return letters(code);
  if (code.size() == 9) return code[4] == '-' && letters(code.substr(0, 4)) && letters(code.substr(5));
  return false;
}

std::optional<std::uint64_t> whole_number(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // Accepts an unsigned number or a signed one that is not negative. Negative numbers, fractions
  // and strings give none.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::string> text_member(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<AccountUser> user_of(const nlohmann::json& body) {
  auto user = body.find("user");
  if (user == body.end() || !user->is_object()) return std::nullopt;
  auto id = text_member(*user, "id");
  if (!id || !plain_text(*id, max_user_id_bytes)) return std::nullopt;
  AccountUser result{*id, std::nullopt};
  // A missing or null email leaves it absent. Any other type that is not a string rejects the
  // whole user.
  if (auto email = user->find("email"); email != user->end() && !email->is_null()) {
    if (!email->is_string()) return std::nullopt;
    result.email = email->get<std::string>();
    if (!plain_text(*result.email, max_email_bytes)) return std::nullopt;
  }
  return result;
}

// The link page's address as the writer types it: without its scheme.
std::string without_scheme(std::string_view url) {
  // Keeps what follows the first "://", or the whole text when there is none.
  auto at = url.find("://");
  return std::string(at == std::string_view::npos ? url : url.substr(at + 3));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Stops at the largest value instead of wrapping. A clock near the maximum plus expires_in would
  // otherwise give an expiry in the past.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::optional<std::string> link_for(std::string_view base_url, std::string_view user_code) {
  if (!is_user_code(user_code)) return std::nullopt;
  // The code is kept as given, with or without its dash.
  return std::string(base_url) + "/link?code=" + std::string(user_code);
}

void to_json(nlohmann::ordered_json& json, const LinkCode& code) {
  json = nlohmann::ordered_json::object();
  json["userCode"] = code.user_code;
  json["verificationUri"] = code.verification_uri;
  json["verificationUriComplete"] = code.verification_uri_complete;
  json["opened"] = code.opened;
  json["expiresIn"] = code.expires_in;
  json["interval"] = code.interval;
}

void to_json(nlohmann::ordered_json& json, const PollOutcome& outcome) {
  // Indexed by the enum's value, so this order must follow the order of PollState.
  static constexpr const char* names[] = {"pending", "slowDown", "connected", "denied", "expired"};
  json = nlohmann::ordered_json::object();
  json["state"] = names[static_cast<int>(outcome.state)];
  if (outcome.state == PollState::connected && outcome.account) json["account"] = *outcome.account;
}

std::expected<LinkCode, AccountError> Account::start() {
  // The generation is bumped first. A cancel or a newer start during the request changes
  // generation_, and the check under the lock then discards this answer.
  const std::uint64_t generation = ++generation_;
  // The keychain is probed before any request, so a keychain that cannot be used fails before the
  // service issues a code.
  if (auto probed = off_runtime([vault = vault_] { return vault->probe(); }); !probed)
    return std::unexpected(AccountError::of(ErrorKind::keychain, probed.error()));

  // The plain JSON type keeps its keys sorted, so the body is sent as app_version, device_name,
  // platform.
  nlohmann::json body = nlohmann::json::object();  // keys in sorted order
  body["app_version"] = device_.version;
  if (device_.name) body["device_name"] = *device_.name;
  else body["device_name"] = nullptr;
  body["platform"] = device_.platform;
  auto reply = transport_->post("/link/start", std::nullopt, body);
  if (!reply) return std::unexpected(reply.error());
  if (reply->status != 200) return std::unexpected(error_of(*reply));

  const nlohmann::json& answer = reply->body;
  if (!answer.is_object()) return std::unexpected(malformed());
  auto user_code = text_member(answer, "user_code");
  if (!user_code) return std::unexpected(malformed());
  auto link = link_for(base_url_, *user_code);
  if (!link) return std::unexpected(malformed());
  // The link page without the code, handed to the page as verificationUri.
  const std::string plain = base_url_ + "/link";
  auto expires_in = whole_number(answer, "expires_in");
  if (!expires_in) return std::unexpected(malformed());
  auto interval = whole_number(answer, "interval");
  if (!interval) return std::unexpected(malformed());
  auto device_code = text_member(answer, "device_code");
  if (!device_code) return std::unexpected(malformed());

  {
    std::lock_guard guard(pending_lock_);
    // A cancel or a newer start happened meanwhile: this code is dropped and pending_ is left as
    // it is.
    if (generation_.load() != generation)
      return std::unexpected(AccountError::of(ErrorKind::cancelled, "Connecting was cancelled."));
    // The expiry is stored as an absolute time, so poll compares it with the clock directly.
    pending_ = Pending{std::move(*device_code), *link, saturating_add(clock_(), *expires_in)};
  }
  // Runs after pending_lock_ is released, so the owed revocation requests do not hold up poll or
  // cancel.
  settle_revocations();
  // An interval of 0 is reported as 1.
  return LinkCode{*user_code, plain, *link, false, *expires_in, *interval == 0 ? 1 : *interval};
}

std::expected<bool, AccountError> Account::open_pending(platform::Opener& opener) {
  std::lock_guard guard(pending_lock_);
  if (!pending_) return false;
  if (auto opened = opener.open_url(pending_->link_url); !opened) {
    log::warn(log::account_target, "could not open the browser for the link page: " + opened.error());
    return std::unexpected(AccountError::of(
        ErrorKind::browser, "Couldn't open your browser. Go to " + without_scheme(base_url_ + "/link") +
                                " and type the code."));
  }
  return true;
}

std::expected<PollOutcome, AccountError> Account::poll() {
  std::lock_guard guard(pending_lock_);
  // With no pending link, the poll reads as expired.
  if (!pending_) return PollOutcome{PollState::expired, std::nullopt};
  // A link past its expiry is dropped here without any request.
  if (clock_() >= pending_->expiry) {
    pending_.reset();
    return PollOutcome{PollState::expired, std::nullopt};
  }
  auto reply = transport_->post("/link/poll", std::nullopt, nlohmann::json{{"device_code", pending_->device_code}});
  if (!reply) return std::unexpected(reply.error());
  // A 400 answer carries the device-flow state in "error". Pending and slow_down keep the link,
  // denied and expired drop it, and any other text is an error.
  if (reply->status == 400) {
    const auto state = error_text(reply->body);
    if (state == "authorization_pending") return PollOutcome{PollState::pending, std::nullopt};
    if (state == "slow_down") return PollOutcome{PollState::slow_down, std::nullopt};
    if (state == "access_denied") {
      pending_.reset();
      return PollOutcome{PollState::denied, std::nullopt};
    }
    if (state == "expired_token") {
      pending_.reset();
      return PollOutcome{PollState::expired, std::nullopt};
    }
    return std::unexpected(error_of(*reply));
  }
  if (reply->status != 200) return std::unexpected(error_of(*reply));

  const nlohmann::json& answer = reply->body;
  if (!answer.is_object()) return std::unexpected(malformed());
  auto api_key = text_member(answer, "api_key");
  // The key and user are checked before anything is stored. A malformed answer leaves pending_ in
  // place, so the next poll asks again.
  if (!api_key || !usable_key(*api_key)) return std::unexpected(malformed());
  auto user = user_of(answer);
  if (!user) return std::unexpected(malformed());
  StoredKey key{std::move(*api_key), std::move(*user), false};
  // The device code has been redeemed, so the pending link ends here, before the save.
  pending_.reset();

  if (auto saved = off_runtime([vault = vault_, key] { return vault->save(key); }); !saved) {
    // The keychain would not keep the key: it must not stay valid on the service unseen.
    if (!revoke(key.api_key)) owe(key.api_key);
    return std::unexpected(AccountError::of(ErrorKind::keychain, saved.error()));
  }
  const AccountStatus status = AccountStatus::of(key);
  {
    std::lock_guard key_guard(key_lock_);
    // The new key enters the cache unconfirmed, and confirm_receipt then checks it on this thread.
    key_cache_ = key;
  }
  confirm_receipt();
  // Read again because a 401 during confirmation forgets the key, and that case reports expired.
  auto now = stored_key();
  if (!now) return std::unexpected(now.error());
  if (!*now) return PollOutcome{PollState::expired, std::nullopt};
  return PollOutcome{PollState::connected, status};
}

std::expected<std::optional<AccountStatus>, AccountError> Account::cancel() {
  // Makes any start still in flight end as cancelled.
  ++generation_;
  {
    std::lock_guard guard(pending_lock_);
    pending_.reset();
  }
  // Returns the account status as it now stands.
  return status();
}

std::expected<void, AccountError> Account::sign_out() {
  // A unique_lock, so that it can be released before settle_revocations and owe, which send
  // requests.
  std::unique_lock guard(key_lock_);
  std::optional<StoredKey> key;
  // A cached "no key" leaves key empty. Nothing is revoked, but the vault is still cleared.
  if (key_cache_) {
    key = *key_cache_;
  } else {
    // Not read yet: read it for this sign-out only. A key that cannot be read cannot be revoked, so
    // nothing is deleted either.
    auto loaded = off_runtime([vault = vault_] { return vault->load(); });
    if (!loaded) return std::unexpected(AccountError::of(ErrorKind::keychain, loaded.error()));
    key = std::move(*loaded);
  }
  const bool revoked = key && revoke(key->api_key);
  if (auto cleared = off_runtime([vault = vault_] { return vault->clear(); }); !cleared) {
    // The clear failed. A revoked key no longer works on the service, so the cache drops it. An
    // unrevoked key stays cached, so the next sign-out revokes it again.
    if (revoked) key_cache_ = std::optional<StoredKey>();
    return std::unexpected(AccountError::of(ErrorKind::keychain, cleared.error()));
  }
  key_cache_ = std::optional<StoredKey>();
  guard.unlock();
  if (key) {
    // After a successful revocation the other owed keys are settled too. A revocation that could
    // not be done is owed for later.
    if (revoked) settle_revocations();
    else owe(key->api_key);
  }
  return {};
}

}  // namespace qf::account
