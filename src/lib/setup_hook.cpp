#include "lib/setup_hook.hpp"

#include <memory>

#include "account/account.hpp"
#include "lib/paths.hpp"
#include "sync/copy_fallback.hpp"
#include "sync/link_store.hpp"
#include "sync/sessions.hpp"

namespace qf {

std::expected<void, std::string> run_setup_hook(StateRegistry& states, platform::WorkerPool& workers,
                                                const std::filesystem::path& data_dir,
                                                const OpenMainWindow& open_main_window) {
  if (data_dir.empty()) return std::unexpected("unknown path");
  if (auto created = lib::paths::create_folder(data_dir); !created) return created;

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
