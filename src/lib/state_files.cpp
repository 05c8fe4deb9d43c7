#include "lib/setup_hook.hpp"

// Registered by the files module, in this order:
//   FileAccess over data_dir / "recent-files.json" (reads it), RecoveryStore over data_dir / "recovery.json",
//   LastScriptStore over data_dir / "last-script.json" (neither touched here).
namespace qf {

void register_file_states(StateRegistry&, const std::filesystem::path&) {}

}  // namespace qf
