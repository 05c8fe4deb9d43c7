#include "lib/setup.hpp"

#include "lib/main_window.hpp"

namespace qf::lib {

std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context,
                                       DispatcherHost& host) {
  return host.setup([&] {
    return open_main_window(app, context.config, [&host] { return host.close_requested(); });
  });
}

}  // namespace qf::lib
