#pragma once
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "account/account_error.hpp"
#include "account/transport.hpp"

// What draft sync needs of the account: this computer's key, forgetting a key the web service refused,
// and the transport every request goes through.
namespace qf::sync {

class ServiceAccount : public std::enable_shared_from_this<ServiceAccount> {
 public:
  virtual ~ServiceAccount() = default;
  // The stored key's api_key; none when this computer is not connected; an error when the keychain could
  // not be read.
  virtual std::expected<std::optional<std::string>, account::AccountError> stored_key() = 0;
  // Forgets the stored key when it is still this one.
  virtual void forget_refused(const std::string& key) = 0;
  virtual const account::Transport& transport() = 0;
  // Ends every request in flight and every later one (the program is ending).
  virtual void end_requests() {}
};

}  // namespace qf::sync
