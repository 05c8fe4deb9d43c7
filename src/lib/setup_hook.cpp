#include "lib/setup_hook.hpp"

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "account/account.hpp"
#include "files/path_probe.hpp"
#include "files/run_records.hpp"
#include "files/stale_temps.hpp"
#include "fonts/fallback_faces.hpp"
#include "last_script/last_script_store.hpp"
#include "lib/paths.hpp"
#include "recent/file_access.hpp"
#include "recovery/recovery_bases.hpp"
#include "recovery/recovery_store.hpp"
#include "sync/account_link.hpp"
#include "sync/copy_fallback.hpp"
#include "sync/link_store.hpp"
#include "sync/sessions.hpp"

namespace qf {
namespace {

// What this program writes to that it knows at start: its own folders (the data folder, the copies'
// fall-back folder, the recovery copies' folder), and the scripts it saves (the recent files, the last
// script and every linked script), beside which only their own temporary files are taken as ours.
struct Written {
  std::vector<std::filesystem::path> folders;
  std::vector<std::filesystem::path> scripts;
};

Written written_at_start(const std::filesystem::path& data_dir, const recent::FileAccess& access,
                         sync::LinkStore& links) {
  std::set<std::filesystem::path> folders{data_dir, data_dir / "sync-copies", data_dir / "recovery"};
  std::set<std::filesystem::path> scripts;
  const auto add = [&](const std::filesystem::path& file) {
    if (!file.is_absolute() || !file.has_parent_path()) return;
    scripts.insert(file);
  };
  for (const auto& file : access.recent()) add(file);
  if (auto last = last_script::read(data_dir / "last-script.json")) add(*last);
  for (const auto& file : links.linked_files()) add(file);
  return {{folders.begin(), folders.end()}, {scripts.begin(), scripts.end()}};
}

// Removes what atomic writes of crashed runs left behind, in the background: each folder and each link
// is given a bounded time, so a drive that does not answer holds up only its own worker.
void sweep_stale_temps(std::filesystem::path data_dir, std::filesystem::path runs_folder,
                       std::shared_ptr<recent::FileAccess> access, std::shared_ptr<sync::LinkStore> links) {
  try {
    std::thread([data_dir = std::move(data_dir), runs_folder = std::move(runs_folder), access, links] {
      const Written written = written_at_start(data_dir, *access, *links);
      const std::set<pid_t> ended = files::ended_runs(runs_folder);
      const auto swept = files::sweep_stale_temps(written.folders, written.scripts, ended, std::chrono::seconds(3));
      // A step that did not end in time is taken up again at the next start, the runs' records with it.
      if (swept.complete) files::forget_runs(runs_folder, ended);
    }).detach();
  } catch (const std::exception&) {
    // No thread now: the next start sweeps.
  }
}

}  // namespace

std::expected<void, std::string> run_setup_hook(StateRegistry& states, const std::filesystem::path& data_dir,
                                                const OpenMainWindow& open_main_window) {
  if (data_dir.empty()) return std::unexpected("unknown path");
  if (auto created = lib::paths::create_folder(data_dir); !created) return created;

  // The script files' states, which the file commands use.
  auto access = std::make_shared<recent::FileAccess>(data_dir / "recent-files.json");
  states.manage(access);
  states.manage(std::make_shared<files::PathProbe>());
  states.manage(std::make_shared<recovery::RecoveryStore>(recovery::RecoveryStore{data_dir / "recovery.json", data_dir / "recovery"}));
  states.manage(std::make_shared<recovery::RecoveryBases>());
  states.manage(
      std::make_shared<last_script::LastScriptStore>(last_script::LastScriptStore{data_dir / "last-script.json"}));

  // The PDF export's fallback faces: installed fonts for characters the screenplay font lacks.
  states.manage(std::make_shared<fonts::FallbackFaces>());

  // The account over the web service transport, then draft sync's states: its way to the account, the
  // link store, the joined sessions and the copies' fall-back folder (none of them touches a file here).
  const std::string base_url = account::api_base();
  auto transport = account::HttpTransport::create(base_url);
  if (!transport) return std::unexpected(transport.error());
  auto account = std::make_shared<account::Account>(std::move(*transport), base_url);
  states.manage(account);
  states.manage(std::make_shared<sync::AccountLink>(account));
  auto links = std::make_shared<sync::LinkStore>(data_dir / "sync-links.json");
  states.manage(links);
  states.manage(std::make_shared<sync::SessionRegistry>());
  states.manage(std::make_shared<sync::CopyFallback>(sync::CopyFallback{data_dir / "sync-copies"}));

  // Keys an earlier sign-out could not revoke are revoked now, in the background; nobody waits for it.
  try {
    std::thread([account] { account->settle_revocations(); }).detach();
  } catch (const std::exception&) {
    // No thread for it now: the next device link or sign-out settles them.
  }

  // The processes this program ran as: a later start knows their temporary files beside a script as ours.
  auto run = std::make_shared<files::RunRecord>(data_dir / "runs");
  states.manage(run);
  sweep_stale_temps(data_dir, run->folder(), access, links);

  return open_main_window();
}

}  // namespace qf
