#include "lib/setup_hook.hpp"

#include <memory>

#include "account/account.hpp"
#include "files/path_probe.hpp"
#include "last_script/last_script_store.hpp"
#include "lib/paths.hpp"
#include "recent/file_access.hpp"
#include "recovery/recovery_store.hpp"
#include "sync/account_link.hpp"
#include "sync/copy_fallback.hpp"
#include "sync/link_store.hpp"
#include "sync/sessions.hpp"

namespace qf {

std::expected<void, std::string> run_setup_hook(StateRegistry& states, const std::filesystem::path& data_dir,
                                                const OpenMainWindow& open_main_window) {
  if (data_dir.empty()) return std::unexpected("unknown path");
  if (auto created = lib::paths::create_folder(data_dir); !created) return created;

  // The script files' states, which the file commands use.
  states.manage(std::make_shared<recent::FileAccess>(data_dir / "recent-files.json"));
  states.manage(std::make_shared<files::PathProbe>());
  states.manage(std::make_shared<recovery::RecoveryStore>(recovery::RecoveryStore{data_dir / "recovery.json"}));
  states.manage(
      std::make_shared<last_script::LastScriptStore>(last_script::LastScriptStore{data_dir / "last-script.json"}));

  // The account in its least form (linking an account is not built yet; nothing can be owed to the web
  // service before signing out exists, so no revocation task is started), then draft sync's states.
  states.manage(std::make_shared<account::Account>(account::api_base()));
  // Draft sync reaches the web service through its own link to the account: the transport and the key.
  auto transport = account::HttpTransport::create(account::api_base());
  if (!transport) return std::unexpected(transport.error());
  states.manage(std::make_shared<sync::AccountLink>(std::move(*transport)));
  states.manage(std::make_shared<sync::LinkStore>(data_dir / "sync-links.json"));
  states.manage(std::make_shared<sync::SessionRegistry>());
  states.manage(std::make_shared<sync::CopyFallback>(sync::CopyFallback{data_dir / "sync-copies"}));

  return open_main_window();
}

}  // namespace qf
