#include "account/account.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

#include "build_settings.hpp"

namespace qf::account {

std::string api_base() { return build::api_base; }

std::expected<HttpTransport, std::string> HttpTransport::create(std::string base_url) {
  return HttpTransport(std::move(base_url));
}

std::optional<std::string> device_name_from(const std::string& text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  if (b == e) return std::nullopt;
  std::string name = text.substr(b, e - b);
  // Cut to 100 characters (code points), not bytes.
  std::size_t chars = 0, i = 0;
  for (; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && chars++ == 100) break;
  }
  name.resize(i);
  return name;
}

namespace {
std::optional<std::string> read_hostname() {
  std::ifstream file("/etc/hostname");
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  return device_name_from(text.str());
}
}  // namespace

Account::Account(HttpTransport transport, std::string base_url)
    : transport_(std::move(transport)), base_url_(std::move(base_url)) {
  device_.name = read_hostname();
}

std::uint64_t Account::now_seconds() const {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

void Account::settle_revocations() {
  std::lock_guard guard(owed_lock_);
  // The keychain vault arrives with signing out; until then nothing can be owed.
  if (!owed_) owed_.emplace();
  if (owed_->empty()) return;
}

}  // namespace qf::account
