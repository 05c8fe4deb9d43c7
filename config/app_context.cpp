/*
 * Assembles the start-up context, including an asset server whose start-up decoding is already
 * running.
 */
#include "config/app_context.hpp"

#include "config/window_icon.hpp"

namespace qf::config {

std::expected<AppContext, std::string> inner(EmbeddedAssetSet assets) {
  auto config = build_app_config();
  if (!config) return std::unexpected(config.error());
  auto package = build_package_info();
  if (!package) return std::unexpected(package.error());
  AppContext context;
  // The server lives on the heap because its background decoding keeps references into it, and
  // moving the context moves only the pointer. The policy is passed by value, so moving the
  // configuration afterwards leaves the server's copy intact.
  auto server = std::make_shared<AssetServer>(assets, config->csp);
  server->prepare_start_up();
  context.assets = std::move(server);
  context.config = std::move(*config);
  context.default_icon_rgba = window_icon_rgba();
  context.default_icon_size = window_icon_size;
  context.package = std::move(*package);
  return context;
}

}  // namespace qf::config
