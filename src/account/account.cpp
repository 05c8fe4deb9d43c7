#include "account/account.hpp"

#include <fstream>
#include <sstream>

#include "build_settings.hpp"
#include "config/app_identity.hpp"
#include "text/utf8.hpp"

namespace qf::account {

std::optional<std::string> device_name_from(const std::string& text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  if (b == e) return std::nullopt;
  return std::string(text::utf8_prefix(std::string_view(text).substr(b, e - b), 100, text::Unit::characters));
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

Account::Account(std::string base_url) : base_url_(std::move(base_url)) {
  device_.name = read_hostname();
  device_.version = std::string(config::version);
}

}  // namespace qf::account
