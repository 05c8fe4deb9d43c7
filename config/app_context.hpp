#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "config/app_config.hpp"
#include "config/asset_server.hpp"
#include "config/embedded_assets.hpp"

// Everything the application needs before it is built: the configuration, the embedded page and
// its server, the default window icon and the package information.
namespace qf::config {

struct AppContext {
  AppConfig config;
  std::shared_ptr<const AssetServer> assets;
  std::span<const std::uint8_t> default_icon_rgba;  // 32 x 32, constant data
  int default_icon_size = 0;
  PackageInfo package;
};

// Assembles the context; an error when a compiled-in value does not parse.
std::expected<AppContext, std::string> inner(EmbeddedAssetSet assets);

}  // namespace qf::config
