#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account/transport.hpp"
#include "sync/service_account.hpp"

// Draft sync's way to the account: the transport of the web service and this computer's stored key.
// One per process, registered by the set-up hook beside the account.
namespace qf::sync {

class AccountLink final : public ServiceAccount {
 public:
  explicit AccountLink(std::shared_ptr<account::HttpTransport> transport);

  std::expected<std::optional<std::string>, account::AccountError> stored_key() override;
  void forget_refused(const std::string& key) override;
  const account::Transport& transport() override { return *transport_; }
  void end_requests() override {
    if (transport_) transport_->close();
  }

 private:
  std::shared_ptr<account::HttpTransport> transport_;
  std::mutex lock_;  // serialises reading and forgetting the key
};

// The api_key of the computer-key entry's text ({"api_key", "user": {"id", …}, …}); none when the text is
// not such a record.
std::optional<std::string> api_key_of(std::string_view stored);

}  // namespace qf::sync
