#include "lib/setup_hook.hpp"

#include <memory>

#include "account/account.hpp"
#include "files/path_probe.hpp"
#include "last_script/last_script_store.hpp"
#include "lib/paths.hpp"
#include "recent/file_access.hpp"
#include "recovery/recovery_store.hpp"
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

  // Account and draft sync are not built yet. Their states are registered now in their least form (what
  // they are built from, nothing loaded) because the exit handling leaves the joined sessions through
  // them; no command uses them until those subsystems arrive. Nothing can be owed to the web service
  // before signing out exists, so no revocation task is started either.
  states.manage(std::make_shared<account::Account>(account::api_base()));
  states.manage(std::make_shared<sync::LinkStore>(data_dir / "sync-links.json"));
  states.manage(std::make_shared<sync::SessionRegistry>());
  states.manage(std::make_shared<sync::CopyFallback>(sync::CopyFallback{data_dir / "sync-copies"}));

  return open_main_window();
}

}  // namespace qf
