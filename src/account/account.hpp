#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/http_transport.hpp"

// The account state of this computer. Built with nothing loaded: no stored key read, no pending link,
// the owed revocations not loaded; building it touches neither the keychain nor the network.
namespace qf::account {

// The web service's base URL, fixed when the program is built.
std::string api_base();

struct Device {
  std::optional<std::string> name;  // /etc/hostname, trimmed, at most 100 characters
  std::string platform = "linux";
  std::string version = "0.2.6";
};

class Account {
 public:
  Account(HttpTransport transport, std::string base_url);
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  // Revokes the keys an earlier sign-out could not revoke. Holds the owed-revocations lock for its
  // whole run; no failure reaches the caller. Nothing is owed until signing out exists.
  void settle_revocations();

  const HttpTransport& transport() const noexcept { return transport_; }
  const std::string& base_url() const noexcept { return base_url_; }
  const Device& device() const noexcept { return device_; }
  std::uint64_t generation() const noexcept { return generation_; }
  std::uint64_t now_seconds() const;  // the account's clock

 private:
  HttpTransport transport_;
  std::string base_url_;
  Device device_;
  std::uint64_t generation_ = 0;
  std::mutex owed_lock_;
  std::optional<std::vector<std::string>> owed_;  // not loaded until first needed
};

// This computer's name from the hostname file text: trimmed, cut to 100 characters, absent when empty.
std::optional<std::string> device_name_from(const std::string& hostname_text);

}  // namespace qf::account
