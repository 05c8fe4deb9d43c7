/*
 * Chains the set-up hook to the main window: the hook prepares the data folder and states, and
 * only when it succeeds does it open the window.
 */
#include "lib/setup.hpp"

#include "lib/main_window.hpp"
#include "lib/setup_hook.hpp"

namespace qf::lib {

std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context,
                                       StateRegistry& states, const std::filesystem::path& data_dir,
                                       PageHost& host) {
  return run_setup_hook(states, data_dir, [&] {
    // The close-request callback holds host by reference, so host must stay alive for as long as
    // the window can call it.
    return open_main_window(app, context.config, [&host] { return host.close_requested(); });
  });
}

}  // namespace qf::lib
