#include "lib/setup_hook.hpp"

#include <cstdlib>
#include <memory>
#include <system_error>

#include "account/account.hpp"
#include "config/app_identity.hpp"
#include "sync/copy_fallback.hpp"
#include "sync/link_store.hpp"
#include "sync/sessions.hpp"

namespace qf {

std::expected<std::filesystem::path, std::string> data_folder() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
  else return std::unexpected("unknown path");
  return base / config::identifier;
}

std::expected<void, std::string> run_setup_hook(StateRegistry& states, platform::WorkerPool& workers,
                                                const std::filesystem::path& data_dir,
                                                const OpenMainWindow& open_main_window) {
  if (data_dir.empty()) return std::unexpected("unknown path");
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);  // 0o777 before the umask; an existing folder is fine
  if (ec) return std::unexpected(ec.message());

  register_file_states(states, data_dir);

  auto transport = account::HttpTransport::create(account::api_base());
  if (!transport) return std::unexpected(transport.error());
  auto account = std::make_shared<account::Account>(std::move(*transport), account::api_base());
  states.manage(account);
  states.manage(std::make_shared<sync::LinkStore>(data_dir / "sync-links.json"));
  states.manage(std::make_shared<sync::SessionRegistry>());
  states.manage(std::make_shared<sync::CopyFallback>(sync::CopyFallback{data_dir / "sync-copies"}));

  // Settle revocations an earlier sign-out still owes; nobody waits for it.
  workers.post([account] { account->settle_revocations(); });

  return open_main_window();
}

}  // namespace qf
