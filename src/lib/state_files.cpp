/*
 * Registers three file-backed states with the registry: the recent files, the recovery store and
 * the last-script store, each keeping its JSON file inside data_dir.
 */
#include "lib/setup_hook.hpp"

#include "last_script/last_script_store.hpp"
#include "recent/file_access.hpp"
#include "recovery/recovery_store.hpp"

namespace qf {

void register_file_states(StateRegistry& states, const std::filesystem::path& data_dir) {
  states.manage(std::make_shared<recent::FileAccess>(data_dir / "recent-files.json"));
  states.manage(std::make_shared<recovery::RecoveryStore>(recovery::RecoveryStore{data_dir / "recovery.json"}));
  states.manage(
      std::make_shared<last_script::LastScriptStore>(last_script::LastScriptStore{data_dir / "last-script.json"}));
}

}  // namespace qf
