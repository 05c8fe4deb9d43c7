#pragma once
#include <optional>
#include <string>

#include "account/transport.hpp"

// The account state of this computer, in its least form: linking an account is not built yet, so it
// holds only what it is built from (the web service's address and this computer as a device). The
// set-up hook registers it because the exit handling leaves draft sessions through it; it touches
// neither the keychain nor the network.
namespace qf::account {

struct Device {
  std::optional<std::string> name;  // /etc/hostname, trimmed, at most 100 characters
  std::string platform = "linux";
  std::string version;              // the application version
};

class Account {
 public:
  explicit Account(std::string base_url);
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  const std::string& base_url() const noexcept { return base_url_; }
  const Device& device() const noexcept { return device_; }

 private:
  std::string base_url_;
  Device device_;
};

// This computer's name from the hostname file text: trimmed, cut to 100 characters, absent when empty.
std::optional<std::string> device_name_from(const std::string& hostname_text);

}  // namespace qf::account
