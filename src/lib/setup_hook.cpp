#include "lib/setup_hook.hpp"

#include <memory>
#include <thread>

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

  // The account over the web service transport, then draft sync's states: its way to the account, the
  // link store, the joined sessions and the copies' fall-back folder (none of them touches a file here).
  const std::string base_url = account::api_base();
  auto transport = account::HttpTransport::create(base_url);
  if (!transport) return std::unexpected(transport.error());
  auto account = std::make_shared<account::Account>(std::move(*transport), base_url);
  states.manage(account);
  states.manage(std::make_shared<sync::AccountLink>(account));
  states.manage(std::make_shared<sync::LinkStore>(data_dir / "sync-links.json"));
  states.manage(std::make_shared<sync::SessionRegistry>());
  states.manage(std::make_shared<sync::CopyFallback>(sync::CopyFallback{data_dir / "sync-copies"}));

  // Keys an earlier sign-out could not revoke are revoked now, in the background; nobody waits for it.
  try {
    std::thread([account] { account->settle_revocations(); }).detach();
  } catch (const std::exception&) {
    // No thread for it now: the next device link or sign-out settles them.
  }

  return open_main_window();
}

}  // namespace qf
