#include "lib/setup.hpp"

#include "lib/main_window.hpp"

namespace qf::lib {

std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context,
                                       DispatcherHost& host) {
  return host.setup([&] {
    return open_main_window(app, context.config, [&host](platform::Window& window) { host.attach_main_window(window); });
  });
}

}  // namespace qf::lib
