#include "lib/setup.hpp"

#include "lib/main_window.hpp"
#include "lib/paths.hpp"

namespace qf::lib {

std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context) {
  auto data_dir = paths::data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  if (auto created = paths::create_folder(*data_dir); !created) return created;
  return open_main_window(app, context.config);
}

}  // namespace qf::lib
