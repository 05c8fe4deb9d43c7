#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The desktop's keychain over the Secret Service (libsecret). An entry is found by its service name and
// user name. Every call blocks its thread (the keychain may first ask the writer to unlock it), so
// callers make them off the threads that must stay responsive. Failures are the keychain client's
// one-line description.
namespace qf::platform::keychain {

struct Entry {
  std::string service;
  std::string user;
};

// The entry's secret; none when there is no such entry.
std::expected<std::optional<std::string>, std::string> read(const Entry& entry);
// Stores the secret, replacing any earlier one, in the default collection.
std::expected<void, std::string> write(const Entry& entry, std::string_view secret);
// Deletes the entry; a missing entry counts as success.
std::expected<void, std::string> remove(const Entry& entry);

}  // namespace qf::platform::keychain
